#pragma once

#include "files/HistoryStore.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTreeWidget;

namespace app {

// What the window does with the image of the chosen entry: the dialog hands
// over the entry's id and its 256 bytes, and itself neither saves a file nor
// talks to the unit. It stays open; the window may close it.
using EntryImageAction =
    std::function<void(const std::string& id, const std::vector<std::uint8_t>& bytes)>;

struct HistoryActions {
    EntryImageAction open;   // "Open as working image"
    EntryImageAction saveAs; // "Save As…"
    EntryImageAction write;  // "Write to unit…"
};

// The history of commands sent to units, newest first, narrowed by port and
// by command. The chosen entry is shown in full and, while its backup is
// kept, with a 16 x 16 map of the cells in which its image differs from the
// working image; only then do the three buttons act on it.
class HistoryDialog : public QDialog {
public:
    HistoryDialog(std::filesystem::path backupFolder, std::span<const std::uint8_t> workingImage,
                  HistoryActions actions, QWidget* parent = nullptr);

    // Reads the history again (after a command added to it), keeping the
    // filters and, when it is still listed, the chosen entry.
    void reload();
    // The image the map compares with; offsets it lacks count as differing.
    void setWorkingImage(std::span<const std::uint8_t> image);

private:
    void fillFilters();
    void fillList();
    void showChosen();
    void showMap();
    const files::HistoryEntry* chosen() const;
    void act(const EntryImageAction& action);

    std::filesystem::path backupFolder_;
    std::vector<std::uint8_t> workingImage_;
    HistoryActions actions_;
    files::HistoryLog log_;
    std::optional<std::vector<std::uint8_t>> chosenImage_;
    QString noImage_; // why the chosen entry has no image

    QLabel* notice_;
    QComboBox* portFilter_;
    QComboBox* commandFilter_;
    QTreeWidget* entries_;
    QPlainTextEdit* details_;
    QLabel* mapCaption_;
    QTableWidget* map_;
    QPushButton* openButton_;
    QPushButton* saveButton_;
    QPushButton* writeButton_;
};

} // namespace app
