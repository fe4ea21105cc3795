// zrv_update: the bytes of what it writes against what zrv a writes for the same files (as a
// table, at one thread and at four), members removed and replaced, the discard, and a commit
// that fails leaving the archive as it was.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "include/zrv.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::readHostBytes;
using testsupport::writeHostFile;

std::string text(std::size_t length, unsigned seed) {
    std::string bytes;
    uint32_t state = seed * 2654435761u + 1;
    while (bytes.size() < length) {
        state = state * 1103515245u + 12345u;
        bytes += "word" + std::to_string(state >> 27) + (state & 0x100 ? "\r\n" : " ");
    }
    bytes.resize(length);
    return bytes;
}

std::string noise(std::size_t length, unsigned seed) {
    std::string bytes(length, '\0');
    uint32_t state = seed;
    for (char& b : bytes) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        b = static_cast<char>(state);
    }
    return bytes;
}

void runZrv(const std::string& dir, const std::string& arguments, const std::string& environment = "") {
    const std::string command = "cd '" + dir + "' && env -u ZORVA -u TMP LC_ALL=C " + environment + " " ZRV_PROGRAM " " +
                                arguments + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// Fails the test with the library's message when a call failed.
void check(int result, const zrv_error& error) { ASSERT_EQ(result, 0) << error.message; }

struct IdentityCase {
    const char* description;
    std::vector<std::pair<std::string, std::string>> files;  // path below the directory, bytes
    std::vector<std::string> before;  // files in an archive that zrv a made first, if any
};

// Files as a user has them: text that packs, noise that is stored, files short enough that
// the bytes carried from the member before change how they pack, an empty one, directories.
const std::vector<IdentityCase> identityCases = {
    {"one text", {{"A.TXT", text(20000, 1)}}, {}},
    {"mixed, in directories",
     {{"Z.BIN", noise(3000, 2)}, {"DIR/B.TXT", text(70000, 3)}, {"EMPTY.TXT", ""}, {"DIR/SUB/C.TXT", text(9000, 4)},
      {"A.TXT", text(5000, 5)}},
     {}},
    {"short files after long ones",
     {{"LONG.TXT", text(10000, 6)}, {"S1.TXT", text(40, 7)}, {"S2.TXT", text(118, 8)}, {"S3.TXT", "abcabcabc"}},
     {}},
    {"over an old archive",
     {{"OLD.TXT", text(3000, 9)}, {"NEW.TXT", text(4000, 10)}, {"MID.BIN", noise(500, 11)}},
     {"OLD.TXT", "KEPT.TXT"}},
};

TEST(LibraryUpdate, WritesTheBytesThatZrvAWrites) {
    for (const IdentityCase& row : identityCases) {
        for (unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(row.description) + ", threads " + std::to_string(threads));
            testsupport::TempDir dir;
            std::string names;
            for (const auto& [path, bytes] : row.files) {
                const std::string slash = path.rfind('/') == std::string::npos ? "" : path.substr(0, path.rfind('/'));
                if (!slash.empty()) std::system(("mkdir -p '" + dir.file(slash) + "'").c_str());
                writeHostFile(dir.file(path), bytes);
                names += " " + path;
            }
            if (!row.before.empty()) {
                writeHostFile(dir.file("KEPT.TXT"), text(600, 12));
                std::string old;
                for (const std::string& name : row.before) old += " " + name;
                runZrv(dir.path(), "a -n PROG" + old);
                runZrv(dir.path(), "a -n LIB" + old);
            }
            runZrv(dir.path(), "a -x -n PROG" + names, "ZRV_THREADS=" + std::to_string(threads));

            zrv_error error{};
            zrv_update* update = zrv_update_open(dir.file("LIB.ZRV").c_str(), 0, &error);
            ASSERT_NE(update, nullptr) << error.message;
            // In the table's order, which is not the program's: the commit sorts them as zrv a.
            for (const auto& [path, bytes] : row.files)
                check(zrv_update_add_file(update, dir.file(path).c_str(), path.c_str(), &error), error);
            check(zrv_update_commit(update, threads, &error), error);
            EXPECT_EQ(readHostBytes(dir.file("LIB.ZRV")), readHostBytes(dir.file("PROG.ZRV")));
        }
    }
}

TEST(LibraryUpdate, BytesGoInAsAFileOfTheirTimeWould) {
    testsupport::TempDir dir;
    const std::string data = text(3000, 13);
    writeHostFile(dir.file("NOTE.TXT"), data);
    runZrv(dir.path(), "a -n PROG NOTE.TXT");
    zrv_archive* program = zrv_open(dir.file("PROG.ZRV").c_str(), 0, nullptr);
    ASSERT_NE(program, nullptr);
    zrv_member member{};
    ASSERT_EQ(zrv_member_info(program, 0, &member, nullptr), 0);

    zrv_error error{};
    zrv_update* update = zrv_update_open(dir.file("LIB.ZRV").c_str(), 0, &error);
    ASSERT_NE(update, nullptr);
    check(zrv_update_add_bytes(update, "note.txt", data.data(), data.size(), member.dos_date, member.dos_time, &error),
          error);
    check(zrv_update_commit(update, 1, &error), error);
    zrv_close(program);
    EXPECT_EQ(readHostBytes(dir.file("LIB.ZRV")), readHostBytes(dir.file("PROG.ZRV")));
}

TEST(LibraryUpdate, RemovesReplacesAndDiscards) {
    testsupport::TempDir dir;
    writeHostFile(dir.file("A.TXT"), text(800, 14));
    writeHostFile(dir.file("B.TXT"), text(900, 15));
    writeHostFile(dir.file("C.TXT"), text(700, 16));
    runZrv(dir.path(), "a -n ARC A.TXT B.TXT C.TXT");
    runZrv(dir.path(), "a -n WANT A.TXT C.TXT");
    const Bytes before = readHostBytes(dir.file("ARC.ZRV"));

    zrv_error error{};
    zrv_update* discarded = zrv_update_open(dir.file("ARC.ZRV").c_str(), 0, &error);
    ASSERT_NE(discarded, nullptr);
    check(zrv_update_remove(discarded, "A.TXT", &error), error);
    check(zrv_update_add_bytes(discarded, "D.TXT", "d", 1, 0x5A21, 0, &error), error);
    zrv_update_discard(discarded);
    EXPECT_EQ(readHostBytes(dir.file("ARC.ZRV")), before);

    // B goes; a staged D replaced by itself and then removed leaves no trace.
    zrv_update* update = zrv_update_open(dir.file("ARC.ZRV").c_str(), 0, &error);
    ASSERT_NE(update, nullptr);
    check(zrv_update_remove(update, "B.TXT", &error), error);
    check(zrv_update_add_bytes(update, "D.TXT", "d", 1, 0x5A21, 0, &error), error);
    check(zrv_update_add_bytes(update, "D.TXT", "dd", 2, 0x5A21, 0, &error), error);
    check(zrv_update_remove(update, "D.TXT", &error), error);
    EXPECT_EQ(zrv_update_remove(update, "NONE.TXT", &error), -1);
    EXPECT_EQ(error.code, ZRV_ERR_NO_MEMBER);
    EXPECT_EQ(zrv_update_add_bytes(update, "../UP.TXT", "u", 1, 0x5A21, 0, &error), -1);
    EXPECT_EQ(error.code, ZRV_ERR_ARGUMENT);
    check(zrv_update_commit(update, 1, &error), error);
    EXPECT_EQ(readHostBytes(dir.file("ARC.ZRV")), readHostBytes(dir.file("WANT.ZRV")));

    // Every member left out, none added: no archive remains.
    update = zrv_update_open(dir.file("ARC.ZRV").c_str(), ZRV_UPDATE_REPLACE, &error);
    ASSERT_NE(update, nullptr);
    check(zrv_update_commit(update, 1, &error), error);
    EXPECT_FALSE(testsupport::hostExists(dir.file("ARC.ZRV")));
}

TEST(LibraryUpdate, AFailedCommitLeavesTheArchiveAsItWas) {
    testsupport::TempDir dir;
    writeHostFile(dir.file("A.TXT"), text(5000, 17));
    writeHostFile(dir.file("GOES.TXT"), text(5000, 18));
    runZrv(dir.path(), "a -n ARC A.TXT");
    const Bytes before = readHostBytes(dir.file("ARC.ZRV"));

    zrv_error error{};
    zrv_update* update = zrv_update_open(dir.file("ARC.ZRV").c_str(), 0, &error);
    ASSERT_NE(update, nullptr);
    check(zrv_update_add_bytes(update, "B.TXT", "b", 1, 0x5A21, 0, &error), error);
    check(zrv_update_add_file(update, dir.file("GOES.TXT").c_str(), "GOES.TXT", &error), error);
    ASSERT_EQ(::unlink(dir.file("GOES.TXT").c_str()), 0);  // gone before the commit reads it
    EXPECT_EQ(zrv_update_commit(update, 1, &error), -1);
    EXPECT_EQ(error.code, ZRV_ERR_READ) << error.message;
    EXPECT_EQ(error.fatal_error, 13);
    EXPECT_EQ(readHostBytes(dir.file("ARC.ZRV")), before);
    // Nothing of the update is left beside it, and the next one runs.
    EXPECT_FALSE(testsupport::hostExists(dir.file("ARC.ZRV.)1(")));
    EXPECT_FALSE(testsupport::hostExists(dir.file("ARC.ZRV.)2(")));
    update = zrv_update_open(dir.file("ARC.ZRV").c_str(), 0, &error);
    ASSERT_NE(update, nullptr);
    check(zrv_update_add_bytes(update, "B.TXT", "b", 1, 0x5A21, 0, &error), error);
    check(zrv_update_commit(update, 1, &error), error);
    zrv_archive* archive = zrv_open(dir.file("ARC.ZRV").c_str(), 0, nullptr);
    ASSERT_NE(archive, nullptr);
    EXPECT_EQ(zrv_member_count(archive), 2u);
    zrv_close(archive);
}

}  // namespace
