// The keeping rule as the user sets it: a small file, and the environment
// over it. A rule that cannot be read is refused rather than guessed.
#include "files/KeepRule.h"

#include "image/FileError.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace {
struct RuleCase {
    const char* name;
    const char* file; // null: no file
    const char* days;
    const char* perPort;
    std::optional<int> expectedDays;
    std::optional<int> expectedPerPort;
    std::string error; // the end of the message; empty when accepted
};

void PrintTo(const RuleCase& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class KeepRuleSettings : public testing::TestWithParam<RuleCase> {};

TEST_P(KeepRuleSettings, GiveTheRuleOrSayWhatIsWrong) {
    const RuleCase& c = GetParam();
    TempFolder temp;
    const auto file = temp / "backups.conf";
    if (c.file != nullptr) {
        const std::string text = c.file;
        WriteFile(file, {text.begin(), text.end()});
    }
    try {
        const files::KeepRule rule = files::ReadKeepRule(file, c.days, c.perPort);
        EXPECT_EQ(c.error, "") << "accepted";
        EXPECT_EQ(rule.days, c.expectedDays);
        EXPECT_EQ(rule.perPort, c.expectedPerPort);
    } catch (const std::runtime_error& error) {
        const std::string what = error.what();
        EXPECT_NE(c.error, "") << what;
        EXPECT_TRUE(what.ends_with(c.error)) << what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeepRuleSettings,
    testing::Values(
        RuleCase{"DefaultsWithoutFileOrVariables", nullptr, nullptr, nullptr, 30, 100, ""},
        RuleCase{"TheFileSetsBoth",
                 "# our bench\nkeep-days = 90\n\n  keep-per-port=10  # a comment\n", nullptr,
                 nullptr, 90, 10, ""},
        RuleCase{"AllMeansNoLimit", "keep-days = all\n", nullptr, nullptr, std::nullopt, 100, ""},
        RuleCase{"TheEnvironmentOverridesTheFile", "keep-days = 90\nkeep-per-port = 10\n", "7",
                 "all", 7, std::nullopt, ""},
        RuleCase{"AnUnknownSettingIsRefused", "keep-day = 9\n", nullptr, nullptr, 0, 0,
                 "line 1: unknown setting \"keep-day\" (known: keep-days, keep-per-port)"},
        RuleCase{"ALineWithoutValueIsRefused", "\nkeep-days\n", nullptr, nullptr, 0, 0,
                 "line 2: expected \"setting = value\""},
        RuleCase{"ANegativeCountIsRefused", "keep-per-port = -1\n", nullptr, nullptr, 0, 0,
                 "line 1: keep-per-port takes a whole number of backups or \"all\""},
        RuleCase{"AVariableThatIsNoNumberIsRefused", nullptr, "30d", nullptr, 0, 0,
                 "TORVEN_KEEP_DAYS=\"30d\": keep-days takes a whole number of days or \"all\""}));

TEST(KeepRuleFile, FollowsTheConfigFolderRules) {
    EXPECT_EQ(files::KeepRuleFileFor("/cfg", "/home/tech"), "/cfg/torven-programmer/backups.conf");
    EXPECT_EQ(files::KeepRuleFileFor("relative", "/home/tech"),
              "/home/tech/.config/torven-programmer/backups.conf");
    EXPECT_EQ(files::KeepRuleFileFor(nullptr, nullptr), "");
}
