#include "image/TempDir.h"

#include <cstdlib>
#include <system_error>

namespace image {

std::filesystem::path GetTempDir() {
    // TMPDIR alone: the standard library would also follow TMP, TEMP and
    // TEMPDIR, so two copies started from different shells could each find
    // a polo.tmp and a lock of their own where the user looks for one.
    const char* named = std::getenv("TMPDIR");
    if (named != nullptr && *named != '\0') {
        std::error_code error;
        if (std::filesystem::is_directory(named, error)) {
            return named;
        }
    }
    return "/tmp";
}

std::filesystem::path WorkFilePath() {
    return GetTempDir() / "polo.tmp";
}

} // namespace image
