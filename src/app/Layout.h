#pragma once

namespace app {

// The window's design geometry in twips (1/1440 inch), measured from the top
// left corner of the client area; 15 twips make one pixel at 96 dpi.
struct Twips {
    int left, top, width, height;
};

inline constexpr int kTwipsPerPixel = 15;
constexpr int Pixels(int twips) {
    return twips / kTwipsPerPixel;
}

inline constexpr Twips kClientArea{0, 0, 6030, 5325};
inline constexpr Twips kBootButton{120, 120, 1215, 375};
inline constexpr Twips kReadButton{2400, 120, 1215, 375};
inline constexpr Twips kWriteButton{4680, 120, 1215, 375};
inline constexpr Twips kHexView{120, 720, 5775, 3735};
inline constexpr Twips kProgressBar{0, 4680, 6030, 255};
inline constexpr Twips kStatusBar{0, 5040, 6030, 285};

inline constexpr const char* kWindowCaption = "TORVEN Programmer";

} // namespace app
