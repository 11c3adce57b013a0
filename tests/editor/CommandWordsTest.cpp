/*
 * Tests editor::SplitCommandLine and editor::QuoteArgument. A table of lines pairs each with the
 * words it must split into, and lines with an open quote must give no words at all.
 * QuoteArgument's output must split back into exactly the word it quoted, both alone and joined
 * with others in one line.
 */
#include "editor/CommandWords.h"

#include <gtest/gtest.h>

using editor::QuoteArgument;
using editor::SplitCommandLine;
using Words = std::vector<std::string>;

namespace {
struct SplitCase {
    const char* line;
    Words words;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, ReadsTheWordsOfALine) {
    const auto words = SplitCommandLine(GetParam().line);
    ASSERT_TRUE(words.has_value());
    EXPECT_EQ(*words, GetParam().words);
}

INSTANTIATE_TEST_SUITE_P(
    QuotingRule, Split,
    testing::Values(SplitCase{"hexedit /tmp/polo.tmp", {"hexedit", "/tmp/polo.tmp"}},
                    SplitCase{"  a \t b\n c  ", {"a", "b", "c"}}, SplitCase{"", {}},
                    SplitCase{" \t", {}}, SplitCase{R"('a b' "c d")", {"a b", "c d"}},
                    SplitCase{R"('it"s' "it's")", {R"(it"s)", "it's"}},
                    SplitCase{R"('a\"b\\c')", {R"(a\"b\\c)"}},
                    SplitCase{R"("q\"x\\y\z$")", {R"(q"x\y\z$)"}},
                    SplitCase{R"(a\ b \'c \\ d\)", {"a b", "'c", "\\", "d\\"}},
                    SplitCase{R"(pre'mid dle'"post"x)", {"premid dlepostx"}},
                    SplitCase{R"('' "" x)", {"", "", "x"}},
                    SplitCase{"$HOME ~ *.bin a;b >out `id`",
                              {"$HOME", "~", "*.bin", "a;b", ">out", "`id`"}}));

TEST(Split, AQuoteLeftOpenGivesNoWords) {
    // In the third line the backslash escapes the closing double quote, so the quote stays open.
    for (const char* line : {"hexedit 'polo.tmp", R"(hexedit "polo.tmp)", R"(x "a\")"}) {
        EXPECT_FALSE(SplitCommandLine(line).has_value()) << line;
    }
}

TEST(Quote, PlainWordsStayBareAndAnythingElseIsSingleQuoted) {
    EXPECT_EQ(QuoteArgument("/tmp/polo.tmp"), "/tmp/polo.tmp");
    EXPECT_EQ(QuoteArgument("a b"), "'a b'");
    // An apostrophe becomes '\'' inside single quotes: close the quote, add an escaped quote, then
    // reopen.
    EXPECT_EQ(QuoteArgument("it's"), R"('it'\''s')");
    EXPECT_EQ(QuoteArgument(""), "''");
}

// The words include an empty word, a leading dash, tabs, newlines, quote mixes and UTF-8 bytes.
// Each word must survive a round trip on its own, and then all of them must survive together in
// one space-joined line.
TEST(Quote, EveryWordSurvivesQuotingAndSplitting) {
    const Words nasty = {
        "",         "plain",       "two words",        "/tmp/my files/polo.tmp", "it's",
        "''",       R"(say "hi")", R"(back\slash\)",   "tab\tand\nnewline",      "$HOME;rm -rf *",
        "'\"'\"\\", "-e",          "\xc3\xa9t\xc3\xa9"};
    std::string line;
    for (const auto& word : nasty) {
        EXPECT_EQ(SplitCommandLine(QuoteArgument(word)), Words{word}) << word;
        line += QuoteArgument(word) + " ";
    }
    EXPECT_EQ(SplitCommandLine(line), nasty);
}

} // namespace
