/*
 * Checks GetTempDir and WorkFilePath: TMPDIR is used when it names an existing folder, otherwise
 * /tmp, and the cases with TMP, TEMP and TEMPDIR show those variables are ignored. Each case
 * clears all four through TempVariablesCleared, sets its own values with "@" filled in from a
 * fresh TempFolder, and compares both results. The folder holds a plain file so that a TMPDIR
 * naming a file rather than a folder can be tried.
 */
#include "image/TempDir.h"

#include "support/TempFolder.h"

#include <array>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using testing_support::TempFolder;

namespace {

// Every variable some library reads for a temporary folder; each case starts
// with none of them set, and the test's own values come back afterwards.
constexpr std::array<const char*, 4> kTempVariables{"TMPDIR", "TMP", "TEMP", "TEMPDIR"};

// Saves and clears the variables on construction and restores them on destruction; copying is
// deleted so the restore runs only once.
class TempVariablesCleared {
public:
    TempVariablesCleared() {
        for (const char* name : kTempVariables) {
            const char* value = std::getenv(name);
            // The value is copied into a string before the unsetenv that follows, since getenv's
            // pointer need not survive a change to the environment.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
    }
    ~TempVariablesCleared() {
        for (const auto& [name, value] : saved_) {
            // A variable that was unset before is unset again, which removes whatever the test
            // set.
            if (value) {
                ::setenv(name, value->c_str(), 1);
            } else {
                ::unsetenv(name);
            }
        }
    }
    TempVariablesCleared(const TempVariablesCleared&) = delete;
    TempVariablesCleared& operator=(const TempVariablesCleared&) = delete;

private:
    // The names point at the string literals in kTempVariables, which live for the whole program.
    std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

struct Environment {
    const char* name;
    std::vector<std::pair<const char*, std::string>> set; // "@" stands for the test's folder
    std::string expected;                                 // "@": the test's folder
};

void PrintTo(const Environment& c, std::ostream* out) {
    *out << c.name;
}

// With folder /x, "@/missing" becomes "/x/missing" and "@" becomes "/x"; text without a leading
// '@', such as "/tmp", is returned unchanged.
std::string Filled(const std::string& text, const std::filesystem::path& folder) {
    return text.starts_with('@') ? folder.string() + text.substr(1) : text;
}

} // namespace

class TempDirIn : public testing::TestWithParam<Environment> {};

TEST_P(TempDirIn, IsTmpdirWhenItNamesAFolderElseSlashTmp) {
    const auto& c = GetParam();
    TempFolder folder;
    testing_support::WriteFile(folder / "file", {});
    // Declared after the folder and its file are made, so those are created under the run's own
    // environment, and destroyed first, so the variables come back before the folder goes.
    const TempVariablesCleared cleared;
    for (const auto& [name, value] : c.set) {
        ::setenv(name, Filled(value, folder.path()).c_str(), 1);
    }
    EXPECT_EQ(image::GetTempDir(), std::filesystem::path(Filled(c.expected, folder.path())));
    // The work file is expected directly inside whichever folder GetTempDir chose.
    EXPECT_EQ(image::WorkFilePath(),
              std::filesystem::path(Filled(c.expected, folder.path())) / "polo.tmp");
}

// The lambda hands each case's name to gtest as the test's name.
INSTANTIATE_TEST_SUITE_P(
    Environments, TempDirIn,
    testing::Values(Environment{"NothingSet", {}, "/tmp"},
                    Environment{"TmpdirAFolder", {{"TMPDIR", "@"}}, "@"},
                    Environment{"TmpdirAFile", {{"TMPDIR", "@/file"}}, "/tmp"},
                    Environment{"TmpdirMissing", {{"TMPDIR", "@/missing"}}, "/tmp"},
                    Environment{"TmpdirEmpty", {{"TMPDIR", ""}}, "/tmp"},
                    // Other systems' variables play no part, alone or beside TMPDIR.
                    Environment{"TmpOnly", {{"TMP", "@"}}, "/tmp"},
                    Environment{"TempOnly", {{"TEMP", "@"}}, "/tmp"},
                    Environment{"TempdirOnly", {{"TEMPDIR", "@"}}, "/tmp"},
                    Environment{
                        "TmpdirAFileBesideTmp", {{"TMPDIR", "@/file"}, {"TMP", "@"}}, "/tmp"}),
    [](const auto& info) { return std::string(info.param.name); });
