// The plan of a, u, m and f: old members and files in, one step per member out, in member
// order; and the plan's own walk of the backup's headers.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/messages.h"
#include "core/pattern_table.h"
#include "core/records.h"
#include "format/member_header.h"
#include "plan/update_plan.h"
#include "platform/stream.h"
#include "tests/support/temp_dir.h"

namespace {

// In a DOS date word the top seven bits count years from 1980: 0x1A21 >> 9 is 13, so 1993, and
// 0x2A21 >> 9 is 21, so 2001. Both stamps share the time word 0x6000, noon, so the date alone
// decides which is newer.
constexpr platform::DosStamp oldStamp{0x6000, 0x1A21};  // 1993
constexpr platform::DosStamp newStamp{0x6000, 0x2A21};  // 2001
// With the date in the high half, plain integer order is order in time: oldStamp becomes
// 0x1A216000 and newStamp 0x2A216000. Old members carry their time in this form, files carry the
// stamp itself.
constexpr uint32_t timeOf(platform::DosStamp stamp) { return static_cast<uint32_t>(stamp.date) << 16 | stamp.time; }
constexpr uint32_t oldTime = timeOf(oldStamp);
constexpr uint32_t newTime = timeOf(newStamp);
// One past what 32 bits hold, so tooLarge - 1, or 4294967295, is the last size that a merge still
// takes in.
constexpr uint64_t tooLarge = uint64_t{1} << 32;

const std::string longName(77, 'N');  // one more than a header with a CRC holds

// A collected file: its path, the stored name from `storedFrom` on, and the facts the
// directory search found.
CollectedFile collected(const std::string& path, std::size_t storedFrom, platform::DosStamp stamp,
                        uint64_t size = 10) {
    CollectedFile file;
    file.path = path;
    // For "C\A.C" the last backslash is at 1, so the name starts at 2; a path without a backslash
    // is all name and starts at 0.
    file.nameOffset = path.rfind('\\') == std::string::npos ? 0 : path.rfind('\\') + 1;
    file.storedOffset = storedFrom;
    file.stamp = stamp;
    file.size = size;
    return file;
}
CollectedFile bare(const std::string& path, platform::DosStamp stamp, uint64_t size = 10) {
    CollectedFile file = collected(path, 0, stamp, size);
    // Dropping the directory from the stored name makes it equal to the bare name; collected()
    // with 0 keeps the whole path as the stored name instead.
    file.storedOffset = file.nameOffset;
    return file;
}

// The steps as words, each naming the old member it stands for (walked along as the steps
// take them) or the file: "copy OLD", "freeze FILE", "replace FILE", "keep FILE",
// "out FILE name|size".
std::string described(const UpdatePlan& plan, const std::vector<OldMember>& old,
                      const std::vector<CollectedFile>& files) {
    std::string text;
    // Index of the next old member not yet accounted for. Copy, replace and keep steps move it on;
    // a freeze of a new file and a file left out do not, because in a merge they stand for no old
    // member.
    std::size_t member = 0;
    std::size_t freezes = 0;
    for (const UpdateStep& step : plan.steps) {
        if (!text.empty()) text += " | ";
        // The file index is read only when the step has a file. at() turns a wrong index into an
        // exception, which fails the test instead of reading past the vector.
        const std::string file = step.hasFile() ? std::string(files.at(step.file).storedName()) : "";
        switch (step.kind) {
            case StepKind::copy:
                text += "copy " + old.at(member++).storedName;
                break;
            case StepKind::freeze:
                ++freezes;
                EXPECT_EQ(step.path, files.at(step.file).fullPath());
                if (step.replaces) {
                    // A replacing step uses up the old member of the same stored name, so a plan
                    // that paired a file with the wrong member fails here even if its words look
                    // right.
                    EXPECT_EQ(old.at(member++).storedName, file);
                    text += "replace " + file;
                } else {
                    text += "freeze " + file;
                }
                break;
            case StepKind::keep:
                EXPECT_EQ(old.at(member++).storedName, file);
                text += "keep " + file;
                break;
            case StepKind::leaveOut:
                text += "out " + file + (step.reason == SkipReason::nameTooLong ? " name" : " size");
                break;
        }
    }
    // Catches a plan that drops old members at its end, which would otherwise lose them from the
    // updated archive.
    EXPECT_EQ(member, old.size()) << "every old member has its step";
    EXPECT_EQ(freezes, plan.freezeSteps);
    return text;
}

class UpdatePlanTest : public testing::Test {
protected:
    // The switches and the pattern table are global, so every test starts from cleared records.
    void SetUp() override { resetRecords(); }
};

// The second row shows the order: the bare name A.C sorts before B.C and Z.C whatever the
// directory. Among the A.C entries the shorter stored name wins, so C\A.C (5 characters) precedes
// AB\A.C (6), and equal lengths fall back to the text, B\A.C before C\A.C.
TEST_F(UpdatePlanTest, MergeStepsFollowTheMemberOrderAndTheTimeRule) {
    struct Row {
        const char* description;
        // Given in member order already, since planMerge walks this list and the files side by
        // side.
        std::vector<OldMember> old;
        std::vector<CollectedFile> files;
        bool switchC;
        std::string steps;
    } rows[] = {
        {"a new archive: every file frozen", {}, {bare("A.C", oldStamp), bare("B.C", oldStamp)}, false,
         "freeze A.C | freeze B.C"},
        {"bare names first, then the shorter stored name, then the stored names",
         {{"B\\A.C", oldTime}, {"B.C", oldTime}, {"A\\Z.C", oldTime}},
         {collected("A.C", 0, oldStamp), collected("C\\A.C", 0, oldStamp), collected("AB\\A.C", 0, oldStamp)}, false,
         "freeze A.C | copy B\\A.C | freeze C\\A.C | freeze AB\\A.C | copy B.C | copy A\\Z.C"},
        {"a newer file replaces its member, one as old or older is kept over",
         {{"NEW.C", oldTime}, {"OLDER.C", newTime}, {"SAME.C", newTime}},
         {bare("NEW.C", newStamp), bare("OLDER.C", oldStamp), bare("SAME.C", newStamp)}, false,
         "replace NEW.C | keep OLDER.C | keep SAME.C"},
        {"switch c: every file goes in, whatever its date",
         {{"OLDER.C", newTime}, {"SAME.C", newTime}}, {bare("OLDER.C", oldStamp), bare("SAME.C", newStamp)}, true,
         "replace OLDER.C | replace SAME.C"},
        {"two old members of one name: the file replaces the first, the second stays",
         {{"A.C", oldTime}, {"A.C", oldTime}}, {bare("A.C", newStamp)}, false, "replace A.C | copy A.C"},
        {"files the header cannot hold are left out as the files come, never compared with a member",
         {{"A.C", oldTime}, {"BIG.C", oldTime}, {longName, oldTime}},
         {bare("BIG.C", newStamp, tooLarge), bare("C.C", newStamp), bare(longName, newStamp)}, false,
         "out BIG.C size | copy A.C | copy BIG.C | freeze C.C | out " + longName + " name | copy " + longName},
        {"the largest file a member holds goes in", {}, {bare("EDGE.C", oldStamp, tooLarge - 1)}, false,
         "freeze EDGE.C"},
    };
    for (const Row& row : rows) {
        // planMerge has no parameter for the switch; it has to be set before the call, and again
        // for each row.
        SwitchFlags.flagC = row.switchC;
        const UpdatePlan plan = planMerge(row.old, row.files);
        EXPECT_EQ(described(plan, row.old, row.files), row.steps) << row.description;
    }
}

TEST_F(UpdatePlanTest, FreshenStepsLookAtEachSelectedMembersFile) {
    // The identity of the archive being updated. The disk below gives ARC.ZRV this inode, which is
    // how the plan can tell that the file is the archive itself.
    const platform::FileId archive{7, 70};
    struct File {
        platform::DosStamp stamp;
        uint64_t size = 10;
        uint64_t inode = 1;
    };
    const std::map<std::string, File> disk = {
        {"HOME\\NEW.C", {newStamp}},
        {"HOME\\SAME.C", {oldStamp}},
        {"HOME\\BIG.C", {newStamp, tooLarge}},
        {"HOME\\" + longName, {newStamp}},
        {"HOME\\ARC.ZRV", {newStamp, 10, archive.inode}},
        {"HOME\\ARC.)1(", {newStamp}},
        {"HOME\\SKIP.TXT", {newStamp}},
    };
    // Stands in for the directory search. GONE.C is not on the disk, so it yields nullopt and its
    // member is copied. All entries share the archive's device, which leaves the inode to tell
    // files apart.
    const MemberFileLookUp lookUp = [&](std::string_view path) -> std::optional<FoundEntry> {
        const auto found = disk.find(std::string(path));
        if (found == disk.end()) return std::nullopt;
        return FoundEntry{"", platform::attrArchive, found->second.stamp, found->second.size, archive.device,
                          found->second.inode};
    };
    const std::vector<OldMember> old = {
        {"NEW.C", oldTime}, {"SAME.C", oldTime}, {"GONE.C", oldTime},  {"BIG.C", oldTime},   {longName, oldTime},
        {"ARC.ZRV", oldTime}, {"ARC.)1(", oldTime}, {"SKIP.TXT", oldTime},
    };
    struct Row {
        const char* description;
        bool switchC;
        const char* kinds;  // one letter a step: c copy, f freeze, k keep, o left out
    } rows[] = {
        {"newer files replace, others stay; never the archive, its backup or an unselected member", false,
         "fkcooccc"},
        {"switch c: every file there replaces its member", true, "ffcooccc"},
    };
    for (const Row& row : rows) {
        // Without this the second row would add its patterns behind the first row's, and the match
        // counts checked below would no longer start from zero.
        resetRecords();
        SwitchFlags.flagC = row.switchC;
        addPattern("*.C");
        addPattern("ARC.*");
        addPattern("N*");
        const UpdatePlan plan = planFreshen(old, "HOME\\", lookUp, archive);
        // The letters are indexed by the numeric value of StepKind, so "cfko" must follow the
        // order of the enumerators: copy, freeze, keep, leaveOut.
        std::string kinds;
        for (const UpdateStep& step : plan.steps)
            kinds += "cfko"[static_cast<int>(step.kind)];
        EXPECT_EQ(kinds, row.kinds) << row.description;
        // An assertion that stops the test, because the checks after it index the steps directly.
        // Here a file left out also stands for its member, so there is one step for each old
        // member.
        ASSERT_EQ(plan.steps.size(), old.size());
        EXPECT_EQ(plan.steps[0].path, "HOME\\NEW.C");
        EXPECT_TRUE(plan.steps[0].replaces);
        EXPECT_EQ(plan.steps[3].reason, SkipReason::fileTooLarge);
        EXPECT_EQ(plan.steps[4].reason, SkipReason::nameTooLong);
        // NEW.C is frozen in both rows; with switch c SAME.C joins it.
        EXPECT_EQ(plan.freezeSteps, row.switchC ? 2u : 1u);
        // Each selected member counts once for its pattern.
        EXPECT_EQ(CommandLine.PatternTable[0].matchCount, 4);
        EXPECT_EQ(CommandLine.PatternTable[1].matchCount, 2);
    }
}

// An archive's bytes in memory, member by member.
class ArchiveBytes {
public:
    ArchiveBytes& member(const std::string& name, uint32_t time, const std::string& data) {
        MemberHeader header;
        platform::FileFacts facts;
        facts.size = static_cast<int64_t>(data.size());
        // Undoes timeOf: the low half is the time word, the high half the date word.
        facts.stamp = {static_cast<uint16_t>(time & 0xFFFF), static_cast<uint16_t>(time >> 16)};
        initHeader(name, 0x20, facts, header);
        header.setMethod(MethodId[methodStored]);
        header.setPackedSize(static_cast<uint32_t>(data.size()));
        // Computed last, over the header with its method and packed size in place; a field changed
        // afterwards would leave the checksum stale.
        header.bytes[headerField::checksum] = headerChecksum(header);
        bytes.insert(bytes.end(), header.bytes, header.bytes + header.length());
        bytes.insert(bytes.end(), data.begin(), data.end());
        // Returning the object lets calls be chained on a temporary. The rows copy its bytes
        // before the temporary ends.
        return *this;
    }
    ArchiveBytes& raw(const std::string& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    std::vector<uint8_t> bytes;
};

std::string walked(std::vector<uint8_t> bytes) {
    platform::Stream stream;
    // The vector is this function's own copy and outlives the walk, so the stream has valid memory
    // to read throughout.
    stream.attachMemory(bytes);
    std::string text;
    for (const OldMember& member : readOldMembers(stream, "ARC.)1(")) {
        if (!text.empty()) text += ' ';
        // Any time other than newTime shows as "@old", so a date and time read in the wrong order
        // would show up in the text.
        text += member.storedName + (member.time == newTime ? "" : "@old");
    }
    return text;
}

TEST_F(UpdatePlanTest, ThePlansWalkReadsHeadersAloneAndEndsWhereTheyDo) {
    // Long enough that the walk must skip by the packed size to find the next header. In the
    // damage row B.C is intact but not listed: the walk ends at the first bytes that are no header
    // and does not search beyond them.
    const std::string data(300, 'x');
    struct Row {
        const char* description;
        std::vector<uint8_t> bytes;
        const char* members;
    } rows[] = {
        {"to the end marker", ArchiveBytes().member("A.C", newTime, data).member("SUB\\B.C", oldTime, "").raw(std::string(1, 0)).bytes,
         "A.C SUB\\B.C@old"},
        {"to the end of the file", ArchiveBytes().member("A.C", newTime, data).bytes, "A.C"},
        {"an empty archive", {}, ""},
        {"to damage: the command's own walk reports it",
         ArchiveBytes().member("A.C", newTime, data).raw("not a header").member("B.C", newTime, data).bytes, "A.C"},
        {"to a header cut short", ArchiveBytes().member("A.C", newTime, "").raw("\x20\x01-zv").bytes, "A.C"},
    };
    for (const Row& row : rows) EXPECT_EQ(walked(row.bytes), row.members) << row.description;
}

// GoogleTest runs suites whose names end in DeathTest before the others, so the child processes
// start from a process that has done little.
class UpdatePlanDeathTest : public testsupport::InTempDir {};

TEST_F(UpdatePlanDeathTest, AReadErrorInThePlansWalkIsTheBackupsReadError) {
    // The statement runs in a child process. Exit code 3 marks a failed set-up, so it cannot pass
    // for the expected code 2, and a walk that simply returned would fail the test too.
    EXPECT_EXIT(
        {
            platform::Stream stream;  // open for writing only: every read fails
            if (platform::Stream::open("ARC.)1(", platform::OpenMode::createWrite, stream) != platform::Status::ok)
                std::exit(3);
            readOldMembers(stream, "ARC.)1(");
        },
        testing::ExitedWithCode(2), testing::HasSubstr(std::string(FatalError[errCannotRead]) + " : 'ARC.)1('"));
}

}  // namespace
