/*
 * Tests the backup side of the files library. It checks the SHA-256 hex digest against published
 * vectors, and it checks where the backup folder is placed from XDG_DATA_HOME and HOME. It also
 * checks how KeepBackup writes a backup file and appends one tab-separated index line for it. The
 * KeepBackup cases cover names that never replace an earlier file, a folder that cannot be
 * created, an index line whose write fails part way, and port names that must not break the
 * index's one-line, four-field form. A fixed time point, kNoonMay1, makes every expected file name
 * and timestamp exact.
 */
#include "TextLines.h"
#include "files/ReadBackup.h"
#include "files/Sha256.h"
#include "image/FileError.h"
#include "support/InChild.h"
#include "support/TempFolder.h"

#include <csignal>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

using namespace testing_support;
using namespace std::chrono_literals;

namespace {
// One digest case: the message, how many times it is repeated, and the expected digest in
// lowercase hex.
struct Digest {
    std::string message;
    std::size_t repeat;
    const char* sha256;
};

// Concatenates the message repeat times, so the million-byte vector needs only a one-character
// message; a repeat of 1 gives the message itself, and the empty message gives no bytes.
std::vector<std::uint8_t> Repeated(const Digest& d) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < d.repeat; ++i) {
        bytes.insert(bytes.end(), d.message.begin(), d.message.end());
    }
    return bytes;
}

// 2024-05-01 12:00:00.123 UTC
const std::chrono::system_clock::time_point kNoonMay1 =
    std::chrono::system_clock::time_point{1714564800s} + 123ms;
} // namespace

// The published test vectors, one a single block, one spilling the length
// into a second block, one a million bytes long.
TEST(Sha256, MatchesThePublishedVectors) {
    const std::vector<Digest> vectors = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a", 1000000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& d : vectors) {
        // Only the first ten characters of the message label a failure, which keeps the long
        // vector readable.
        EXPECT_EQ(files::Sha256Hex(Repeated(d)), d.sha256) << d.message.substr(0, 10);
    }
}

TEST(BackupFolder, FollowsTheDataFolderRules) {
    // XDG_DATA_HOME and HOME are given as raw strings, null standing for unset, with the folder
    // expected from them.
    struct Case {
        const char* xdg;
        const char* home;
        std::filesystem::path expected;
    };
    // An absolute XDG_DATA_HOME wins. If it is unset, empty or relative, the folder falls back to
    // .local/share under HOME. With neither set, the answer is an empty path.
    const std::vector<Case> cases = {
        {"/data", "/home/tech", "/data/torven-programmer/backups"},
        {nullptr, "/home/tech", "/home/tech/.local/share/torven-programmer/backups"},
        {"", "/home/tech", "/home/tech/.local/share/torven-programmer/backups"},
        // A relative XDG_DATA_HOME is invalid and ignored.
        {"data", "/home/tech", "/home/tech/.local/share/torven-programmer/backups"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::BackupFolderFor(c.xdg, c.home), c.expected)
            << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
    }
}

TEST(KeepBackup, WritesTheBytesAndOneIndexLine) {
    TempFolder temp;
    const auto folder = temp / "data" / "backups";
    const auto bytes = Ramp(256, 0x11);
    // The folder does not exist yet, so KeepBackup must create both levels before writing into it.
    const auto kept = files::KeepBackup(folder, bytes, "COM1 (/dev/ttyS0)", kNoonMay1);

    // The file name is read- followed by the UTC time to the millisecond in compact form, without
    // separators.
    EXPECT_EQ(kept.file, folder / "read-20240501T120000.123Z.bin");
    EXPECT_EQ(ReadFile(kept.file), bytes);
    EXPECT_EQ(kept.sha256, files::Sha256Hex(bytes));
    // The index gets exactly one line with four tab-separated fields: the timestamp with
    // separators, the port label as given, the digest, and the bare file name without its folder.
    EXPECT_EQ(TextLines(folder / files::kBackupIndexName),
              std::vector<std::string>{"2024-05-01T12:00:00.123Z\tCOM1 (/dev/ttyS0)\t" +
                                       kept.sha256 + "\tread-20240501T120000.123Z.bin"});
}

// Three backups at the same instant: the first takes the plain name and the later ones gain -2 and
// -3, so no file is overwritten and each keeps its own bytes.
TEST(KeepBackup, NeverReplacesAnEarlierBackup) {
    TempFolder temp;
    const auto first = files::KeepBackup(temp.path(), Ramp(256, 0x00), "COM1 (a)", kNoonMay1);
    const auto second = files::KeepBackup(temp.path(), Ramp(256, 0x80), "COM2 (b)", kNoonMay1);
    const auto third = files::KeepBackup(temp.path(), Ramp(256, 0x40), "COM1 (a)", kNoonMay1);

    EXPECT_EQ(second.file.filename(), "read-20240501T120000.123Z-2.bin");
    EXPECT_EQ(third.file.filename(), "read-20240501T120000.123Z-3.bin");
    EXPECT_EQ(ReadFile(first.file), Ramp(256, 0x00));
    EXPECT_EQ(ReadFile(second.file), Ramp(256, 0x80));
    EXPECT_EQ(ReadFile(third.file), Ramp(256, 0x40));
    const auto index = TextLines(temp / files::kBackupIndexName);
    ASSERT_EQ(index.size(), 3u);
    // The index gets one line per backup in call order, each equal to the indexLine that
    // KeepBackup returned.
    EXPECT_EQ(index[1], second.indexLine);
}

// A plain file standing where a parent folder should be makes creation fail. The FileError text
// names the folder and gives the system's reason after a colon.
TEST(KeepBackup, AFolderThatCannotBeMadeIsNamedWithTheReason) {
    TempFolder temp;
    WriteFile(temp / "plain-file", {1, 2, 3});
    const auto folder = temp / "plain-file" / "backups";
    try {
        files::KeepBackup(folder, Ramp(256), "COM1 (a)", kNoonMay1);
        FAIL() << "kept a backup below a plain file";
    } catch (const image::FileError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "Cannot create " + folder.string() + ": Not a directory");
    }
}

// A file size limit stands in for a full disk and binds root too; the backup
// file (256 bytes) fits under it, the index line does not, or only in part.
TEST(KeepBackup, AnIndexLineThatCannotBeWrittenTakesItsBackupAlong) {
    // The limit is 256 bytes. An index of 200 bytes leaves room for only 56 bytes of the new line,
    // so part of it could land; an index of 300 already exceeds the limit, so none can. Both must
    // leave the index as it was.
    for (const std::size_t indexBefore : {200u, 300u}) {
        TempFolder temp;
        const auto index = temp / files::kBackupIndexName;
        std::vector<std::uint8_t> earlier(indexBefore, 'x');
        // The earlier content ends in a newline, as a complete index line does.
        earlier.back() = '\n';
        WriteFile(index, earlier);
        // setrlimit binds the whole process, so it runs in a child to leave the test runner
        // unlimited. The child returns either the error text or "kept".
        const std::string told = InChild([&] {
            // Ignoring SIGXFSZ makes a write past the limit fail with an error instead of killing
            // the child.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{256, 256};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            try {
                files::KeepBackup(temp.path(), Ramp(256), "COM1 (a)", kNoonMay1);
                return std::string("kept");
            } catch (const image::FileError& error) {
                return std::string(error.what());
            }
        });
        EXPECT_EQ(told, "Cannot write " + index.string() + ": File too large") << indexBefore;
        EXPECT_EQ(ReadFile(index), earlier) << "no line cut short is left in the index";
        // Only the index may remain afterwards, so the 256-byte backup file written before the
        // failed index line must have been removed again.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temp.path())) {
            names.push_back(entry.path().filename().string());
        }
        EXPECT_EQ(names, std::vector<std::string>{files::kBackupIndexName})
            << "no backup the index does not list";
    }
}

// A port name is whatever the system or the user calls the device; it must
// not be able to add a line or a field to the index.
TEST(KeepBackup, APortNameIsEscapedSoEachBackupIsOneLineOfFourFields) {
    TempFolder temp;
    // The port name holds a tab, a newline, a carriage return, a backslash and two control bytes,
    // plus two bytes above 0x7F that must pass unchanged.
    const std::string port = "COM1 (/dev/x\tforged\nline\r\\ \x01\x7F \xC3\xA9)";
    const auto kept = files::KeepBackup(temp.path(), Ramp(256), port, kNoonMay1);
    const auto lines = TextLines(temp / files::kBackupIndexName);
    ASSERT_EQ(lines, std::vector<std::string>{kept.indexLine});
    std::vector<std::string> fields;
    std::stringstream line(lines[0]);
    // Splits on tabs alone, so a raw tab left in the port would show up as a fifth field.
    for (std::string field; std::getline(line, field, '\t');) {
        fields.push_back(field);
    }
    ASSERT_EQ(fields.size(), 4u) << lines[0];
    // Tab, newline and carriage return become a backslash and a letter, and a backslash is
    // doubled. 0x01 and 0x7F become \x with two uppercase hex digits, while the two high bytes
    // pass as they are.
    EXPECT_EQ(fields[1], "COM1 (/dev/x\\tforged\\nline\\r\\\\ \\x01\\x7F \xC3\xA9)");
    EXPECT_EQ(fields[3], kept.file.filename().string());
}
