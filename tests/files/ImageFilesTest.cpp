/*
 * Tests files::WriteImageFile against symbolic links and against names that are not regular files.
 * A save through a chain of links must replace only the file at its end, or create it if the last
 * link dangles, and leave every link as it was. A save onto a FIFO, a socket, a folder, a link
 * chain ending at one, or a link loop must throw an image::FileError with the expected reason and
 * change nothing. Tree snapshots the whole folder before and after each save, and Filled puts the
 * test's folder into link texts and messages.
 */
#include "files/ImageFiles.h"

#include "image/FileError.h"
#include "support/TempFolder.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <map>

using namespace testing_support;
namespace fs = std::filesystem;

namespace {
// Every name below the folder and what stands there: a link's own text, a
// file's content, or the kind of anything else. Whatever a save changed,
// added or left behind shows here.
std::map<std::string, std::string> Tree(const fs::path& folder) {
    std::map<std::string, std::string> tree;
    // With default options the iterator does not follow links into folders, and is_symlink checks
    // the link itself, so each link is listed by its own text.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const auto name = entry.path().lexically_relative(folder).string();
        if (entry.is_symlink()) {
            tree[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            const auto bytes = ReadFile(entry.path());
            // The size and first byte tell the old image from the new one without listing every
            // byte.
            tree[name] = "file of " + std::to_string(bytes.size()) + " from " +
                         (bytes.empty() ? std::string("-") : std::to_string(bytes[0]));
        } else if (entry.is_directory()) {
            tree[name] = "folder";
        } else if (entry.is_fifo()) {
            tree[name] = "FIFO";
        } else if (entry.is_socket()) {
            tree[name] = "socket";
        }
    }
    return tree;
}

// "@" in a link's text or a message stands for the test's folder.
std::string Filled(std::string text, const fs::path& folder) {
    for (auto at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
        text.replace(at, 1, folder.string());
        // Skips past the inserted text so an '@' within the folder path is not replaced again;
        // with folder /t, "@/a/x" becomes "/t/a/x".
        at += folder.string().size();
    }
    return text;
}

struct LinkCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links; // name, text
    std::string saved;                                      // the name given to the save
    std::string reached;                                    // the file that gets the bytes
    // False means the chain dangles and the save must create the reached file.
    bool reachedExists;
};

void PrintTo(const LinkCase& c, std::ostream* out) {
    *out << c.name;
}

const auto kNewImage = Ramp(256, 0x80);
const auto kOldImage = Ramp(256, 0x10);
} // namespace

class SaveThroughLinks : public testing::TestWithParam<LinkCase> {};

TEST_P(SaveThroughLinks, ReplacesOnlyTheFileAtTheEndOfTheChain) {
    const auto& c = GetParam();
    TempFolder folder;
    // Two folders, so relative links can cross from one to the other.
    fs::create_directories(folder / "a");
    fs::create_directories(folder / "b");
    if (c.reachedExists) {
        // The old image is in place before the links, so the save must overwrite it rather than
        // create it.
        WriteFile(folder / c.reached, kOldImage);
    }
    for (const auto& [name, text] : c.links) {
        // The text is stored as written; a relative one is resolved from the link's own folder.
        fs::create_symlink(Filled(text, folder.path()), folder / name);
    }
    // Every name must stay exactly as before except the reached file, which should now hold the
    // new image.
    auto expected = Tree(folder.path());
    expected[c.reached] = "file of 256 from 128";

    files::WriteImageFile(folder / c.saved, kNewImage);

    EXPECT_EQ(Tree(folder.path()), expected);
    EXPECT_EQ(ReadFile(folder / c.reached), kNewImage);
}

// The first chain traces a/first to ../b/second, which is b/second, then to third in b, which is
// b/third, then to real.bin in b.
INSTANTIATE_TEST_SUITE_P(
    Chains, SaveThroughLinks,
    testing::Values(
        // Each relative link is read from its own folder, not from the first one's.
        LinkCase{"RelativeAcrossFolders",
                 {{"a/first", "../b/second"}, {"b/second", "third"}, {"b/third", "real.bin"}},
                 "a/first",
                 "b/real.bin",
                 true},
        LinkCase{"Absolute",
                 {{"first", "@/a/second"}, {"a/second", "@/b/real.bin"}},
                 "first",
                 "b/real.bin",
                 true},
        LinkCase{"DanglingEndCreatesTheFile",
                 {{"first", "a/second"}, {"a/second", "../b/new.bin"}},
                 "first",
                 "b/new.bin",
                 false},
        LinkCase{"NoLinkAtAll", {}, "a/plain.bin", "a/plain.bin", true},
        LinkCase{"NewFile", {}, "a/new.bin", "a/new.bin", false}));

namespace {
struct RefusedCase {
    const char* name;
    std::function<void(const fs::path& folder)> make;
    std::string saved;
    // Compared against the full message, which the test builds by adding the save's path in front.
    std::string reason; // after "Cannot save <saved>: "; "@" is the folder
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
    *out << c.name;
}
} // namespace

class SaveOntoSomethingElse : public testing::TestWithParam<RefusedCase> {};

TEST_P(SaveOntoSomethingElse, IsRefusedAndLeavesItAsItWas) {
    const auto& c = GetParam();
    TempFolder folder;
    c.make(folder.path());
    const auto before = Tree(folder.path());
    const auto saved = folder / c.saved;
    try {
        files::WriteImageFile(saved, kNewImage);
        // Reached only when the save did not throw.
        ADD_FAILURE() << "saved onto it";
    } catch (const image::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot save " + saved.string() + ": " + Filled(c.reason, folder.path()));
    }
    // A refused save must leave the folder as it was, with nothing added beside it.
    EXPECT_EQ(Tree(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SaveOntoSomethingElse,
    testing::Values(RefusedCase{"Fifo", [](const fs::path& f) { MakeFifo(f / "x"); }, "x",
                                "it is not a regular file (a FIFO)"},
                    RefusedCase{"Socket", [](const fs::path& f) { MakeSocket(f / "x"); }, "x",
                                "it is not a regular file (a socket)"},
                    RefusedCase{"Folder", [](const fs::path& f) { fs::create_directory(f / "x"); },
                                "x", "it is not a regular file (a directory)"},
                    RefusedCase{"LinksToAFifo",
                                [](const fs::path& f) {
                                    MakeFifo(f / "x");
                                    fs::create_symlink("x", f / "y");
                                    // z leads to y, y to x, and x is the FIFO; the message names x
                                    // with the folder filled in.
                                    fs::create_symlink("y", f / "z");
                                },
                                "z", "it leads to @/x, which is not a regular file (a FIFO)"},
                    RefusedCase{"LinksInALoop",
                                [](const fs::path& f) {
                                    fs::create_symlink("y", f / "x");
                                    // x and y name each other, so resolving them never ends and
                                    // the system reports too many levels of links.
                                    fs::create_symlink("x", f / "y");
                                },
                                "x", "Too many levels of symbolic links"}));
