/*
 * Lists the symbolic links in a folder that resolve to the same canonical path as the device,
 * sorted by name.
 */
#include "cli/PortLinks.h"

#include <algorithm>

namespace cli {

std::vector<std::filesystem::path> LinksTo(const std::filesystem::path& folder,
                                           const std::string& device) {
    std::vector<std::filesystem::path> links;
    std::error_code error;
    const auto target = std::filesystem::canonical(device, error);
    if (error) {
        return links;
    }
    // A missing or unreadable folder gives an empty range under the error-code form, so the list
    // stays empty; an entry that cannot be resolved is skipped.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        std::error_code entryError;
        if (entry.is_symlink(entryError) &&
            std::filesystem::canonical(entry.path(), entryError) == target && !entryError) {
            links.push_back(entry.path());
        }
    }
    std::sort(links.begin(), links.end());
    return links;
}

} // namespace cli
