// zrv_extract: hostile stored names (headers written by hand) that reach nothing outside the
// target, a damaged member that replaces no file, runs one after another in one process (a
// failed one among them), and four threads that write what one writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/crc.h"
#include "include/zrv.h"
#include "tests/format/header_bytes.h"
#include "tests/support/host_files.h"
#include "tests/support/temp_dir.h"

namespace {

using testformat::Bytes;
using testformat::headerBytes;
using testformat::operator+;
using testsupport::readHostFile;
using testsupport::writeHostFile;

uint16_t crcOf(const std::string& data) {
    uint16_t crc = 0;
    for (unsigned char b : data) crc = static_cast<uint16_t>(crcTable[(crc ^ b) & 0xFF] ^ (crc >> 8));
    return crc;
}

// A stored member of data under name; crcDelta spoils its CRC.
Bytes storedMember(const std::string& name, const std::string& data, int crcDelta = 0) {
    const auto size = static_cast<uint32_t>(data.size());
    return headerBytes(name, "-zv0-", size, size, static_cast<uint16_t>(crcOf(data) + crcDelta)) +
           Bytes(data.begin(), data.end());
}

Bytes endOfArchive() { return Bytes{0}; }

// What the callback was told, by stored name.
using Outcomes = std::map<std::string, int>;

void recordOutcome(void* context, const char* name, const char* /*path*/, int outcome) {
    (*static_cast<Outcomes*>(context))[name] = outcome;
}

struct Extraction {
    int result = -1;
    Outcomes outcomes;
    zrv_error error{};
};

Extraction extract(const std::string& archivePath, const std::string& target, int overwrite = ZRV_OVERWRITE_NEVER,
                   unsigned threads = 1, const std::vector<const char*>& names = {}) {
    Extraction run;
    zrv_archive* archive = zrv_open(archivePath.c_str(), 0, &run.error);
    if (!archive) return run;
    const zrv_extract_options options{overwrite, threads, recordOutcome, &run.outcomes};
    run.result = zrv_extract(archive, target.c_str(), names.empty() ? nullptr : names.data(), names.size(), &options,
                             &run.error);
    zrv_close(archive);
    return run;
}

// Every regular file below root, by its path from root, with its bytes.
std::map<std::string, std::string> filesBelow(const std::string& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && !entry.is_symlink())
            files[std::filesystem::relative(entry.path(), root).string()] = readHostFile(entry.path().string());
    return files;
}

TEST(LibraryExtraction, HostileNamesReachNothingOutsideTheTarget) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("OUTSIDE").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("TARGET").c_str(), 0755), 0);
    // A symbolic link below the target to a directory outside it, as a user may have made it.
    ASSERT_EQ(::symlink(dir.file("OUTSIDE").c_str(), dir.file("TARGET/LINK").c_str()), 0);
    const std::vector<std::string> hostile = {
        "..\\UP.TXT", "SUB\\..\\..\\UP2.TXT", "C:..\\DRIVE.TXT", "LINK\\THROUGH.TXT",
        "..\\OUTSIDE\\SIDE.TXT", "SUB\\..", "",
    };
    Bytes archive;
    for (const std::string& name : hostile) archive = archive + storedMember(name, "hostile " + name);
    // A name from the root is taken below the target.
    archive = archive + storedMember("SUB\\GOOD.TXT", "good") + storedMember("\\ROOT.TXT", "root") + endOfArchive();
    writeHostFile(dir.file("ARC.ZRV"), archive);

    const Extraction run = extract(dir.file("ARC.ZRV"), dir.file("TARGET"));
    EXPECT_EQ(run.result, 1) << run.error.message;
    for (const std::string& name : hostile) {
        std::string shown = name;
        for (char& c : shown)
            if (c == '\\') c = '/';
        const auto told = run.outcomes.find(shown);
        if (told != run.outcomes.end()) EXPECT_NE(told->second, ZRV_EXTRACTED) << name;
    }
    EXPECT_EQ(run.outcomes.at("LINK/THROUGH.TXT"), ZRV_SKIPPED_UNSAFE_NAME);
    EXPECT_EQ(run.outcomes.at("../UP.TXT"), ZRV_SKIPPED_UNSAFE_NAME);
    EXPECT_EQ(run.outcomes.at("SUB/GOOD.TXT"), ZRV_EXTRACTED);
    // Nothing written outside the target, and in it only the good member's file.
    EXPECT_TRUE(filesBelow(dir.file("OUTSIDE")).empty());
    EXPECT_EQ(filesBelow(dir.path()), (std::map<std::string, std::string>{
                                          {"ARC.ZRV", readHostFile(dir.file("ARC.ZRV"))},
                                          {"TARGET/ROOT.TXT", "root"},
                                          {"TARGET/SUB/GOOD.TXT", "good"},
                                      }));
}

TEST(LibraryExtraction, ADamagedMemberReplacesNoFileEvenWhenOverwritingAlways) {
    testsupport::TempDir dir;
    writeHostFile(dir.file("ARC.ZRV"), storedMember("KEEP.TXT", "new bytes", 1) +
                                           storedMember("NEW.TXT", "new file", 1) + endOfArchive());
    ASSERT_EQ(::mkdir(dir.file("OUT").c_str(), 0755), 0);
    writeHostFile(dir.file("OUT/KEEP.TXT"), std::string("the good old bytes"));

    const Extraction run = extract(dir.file("ARC.ZRV"), dir.file("OUT"), ZRV_OVERWRITE_ALWAYS);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.outcomes, (Outcomes{{"KEEP.TXT", ZRV_DAMAGED}, {"NEW.TXT", ZRV_DAMAGED}}));
    const auto files = filesBelow(dir.file("OUT"));
    EXPECT_EQ(files.at("KEEP.TXT"), "the good old bytes");
    // Where no file stood, the damaged member's bytes are there to look at; beside the good
    // file they are kept under a name of their own.
    EXPECT_EQ(files.at("NEW.TXT"), "new file");
    EXPECT_EQ(files.size(), 3u);
}

TEST(LibraryExtraction, RunsOneAfterAnotherEachStartClean) {
    testsupport::TempDir dir;
    writeHostFile(dir.file("ARC.ZRV"), storedMember("A.TXT", "a") + storedMember("DIR\\B.TXT", "b") +
                                           storedMember("DIR\\C.TXT", "c") + endOfArchive());

    const Extraction all = extract(dir.file("ARC.ZRV"), dir.file("ALL"));
    EXPECT_EQ(all.result, 0) << all.error.message;
    EXPECT_EQ(filesBelow(dir.file("ALL")),
              (std::map<std::string, std::string>{{"A.TXT", "a"}, {"DIR/B.TXT", "b"}, {"DIR/C.TXT", "c"}}));

    // A name no member has fails before anything is made; a missing archive fails as the
    // program's run does, with its number.
    const Extraction unknown = extract(dir.file("ARC.ZRV"), dir.file("NONE"), ZRV_OVERWRITE_NEVER, 1, {"B.TXT"});
    EXPECT_EQ(unknown.result, -1);
    EXPECT_EQ(unknown.error.code, ZRV_ERR_NO_MEMBER);
    EXPECT_FALSE(testsupport::hostExists(dir.file("NONE")));
    zrv_archive* vanishing = zrv_open(dir.file("ARC.ZRV").c_str(), 0, nullptr);
    ASSERT_NE(vanishing, nullptr);
    ASSERT_EQ(::rename(dir.file("ARC.ZRV").c_str(), dir.file("MOVED.ZRV").c_str()), 0);
    zrv_error error{};
    EXPECT_EQ(zrv_extract(vanishing, dir.file("GONE").c_str(), nullptr, 0, nullptr, &error), -1);
    EXPECT_EQ(error.code, ZRV_ERR_OPEN);
    EXPECT_EQ(error.fatal_error, 5);
    zrv_close(vanishing);

    // Nothing of the runs before is left in the next: the names select only their members,
    // and the files of the first run are kept (never overwrite).
    const Extraction some =
        extract(dir.file("MOVED.ZRV"), dir.file("ALL"), ZRV_OVERWRITE_NEVER, 1, {"DIR/C.TXT", "A.TXT"});
    EXPECT_EQ(some.result, 1);
    EXPECT_EQ(some.outcomes, (Outcomes{{"A.TXT", ZRV_SKIPPED_EXISTING}, {"DIR/C.TXT", ZRV_SKIPPED_EXISTING}}));
    const Extraction fresh = extract(dir.file("MOVED.ZRV"), dir.file("SOME"), ZRV_OVERWRITE_NEVER, 1, {"DIR/C.TXT"});
    EXPECT_EQ(fresh.result, 0);
    EXPECT_EQ(filesBelow(dir.file("SOME")), (std::map<std::string, std::string>{{"DIR/C.TXT", "c"}}));
}

TEST(LibraryExtraction, FourThreadsWriteWhatOneWrites) {
    testsupport::TempDir dir;
    ASSERT_EQ(::mkdir(dir.file("IN").c_str(), 0755), 0);
    std::map<std::string, std::string> originals;
    for (int i = 0; i < 24; ++i) {
        std::string data;
        for (int line = 0; line < 200 + 150 * i; ++line) data += "line " + std::to_string(line * (i + 3)) + " of file\n";
        const std::string name = "F" + std::to_string(i) + ".TXT";
        writeHostFile(dir.file("IN/" + name), data);
        originals["IN/" + name] = data;
    }
    const std::string command = "cd '" + dir.path() + "' && env -u ZORVA -u TMP LC_ALL=C " ZRV_PROGRAM
                                " a -r -n ARC 'IN/*.*' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);

    const Extraction one = extract(dir.file("ARC.ZRV"), dir.file("ONE"), ZRV_OVERWRITE_NEVER, 1);
    const Extraction four = extract(dir.file("ARC.ZRV"), dir.file("FOUR"), ZRV_OVERWRITE_NEVER, 4);
    EXPECT_EQ(one.result, 0);
    EXPECT_EQ(four.result, 0);
    EXPECT_EQ(four.outcomes, one.outcomes);
    EXPECT_EQ(filesBelow(dir.file("ONE")), originals);
    EXPECT_EQ(filesBelow(dir.file("FOUR")), originals);
}

}  // namespace
