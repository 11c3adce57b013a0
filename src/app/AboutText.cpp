/*
 * Builds the About text: the window caption and version, then the backups folder and the
 * interrupted-writes folder. An empty path is shown as a note that no home folder is known.
 */
#include "app/AboutText.h"

#include "app/Layout.h"
#include "torven/Version.h"

namespace app {

namespace {
std::string FolderOrWhyNone(const std::filesystem::path& folder) {
    return folder.empty() ? "none: no home folder is known" : folder.string();
}
} // namespace

std::string AboutText(const std::filesystem::path& backups,
                      const std::filesystem::path& interruptedWrites) {
    return std::string(kWindowCaption) + " " + torven::kVersion +
           "\n\nA copy of every completed read is kept in\n" + FolderOrWhyNone(backups) +
           "\n\nNotes of writes that did not finish are kept in\n" +
           FolderOrWhyNone(interruptedWrites);
}

} // namespace app
