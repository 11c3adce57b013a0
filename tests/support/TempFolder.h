#pragma once

#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A fresh folder under the system's temporary folder, removed with all it
// holds afterwards.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    QTemporaryDir folder_;
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// Things that stand at a name where a file is expected: a FIFO, and a socket
// bound and closed again, which leaves its name behind.
void MakeFifo(const std::filesystem::path& path);
void MakeSocket(const std::filesystem::path& path);
// 0, 1, 2, ... wrapping at 256: every offset distinct from its neighbours.
std::vector<std::uint8_t> Ramp(std::size_t length, std::uint8_t start = 0);

} // namespace testing_support
