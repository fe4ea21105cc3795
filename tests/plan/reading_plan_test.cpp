// The reading plan: from a header alone, which members e, t, p and s take and what each does
// with them, and the same decision for the helpers without counting the selection.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/pattern_table.h"
#include "core/records.h"
#include "format/member_header.h"
#include "plan/reading_plan.h"

namespace {

// A header as the plan reads it: method, original size, stored name, and the CRC field of the
// newer form or none (the older form).
MemberHeader header(const std::string& name, const char* method, uint32_t originalSize = 100, bool withCrc = true) {
    MemberHeader h;
    const auto n = static_cast<uint8_t>(name.size());
    h.bytes[headerField::size] = static_cast<uint8_t>(n + (withCrc ? 22 : 20));
    h.setMethod(method);
    h.setOriginalSize(originalSize);
    h.bytes[headerField::nameLength] = n;
    name.copy(reinterpret_cast<char*>(h.bytes + headerField::name), n);
    return h;
}

struct CommandLineOf {
    std::vector<std::string> patterns = {"*.*"};
    bool fullPaths = false;  // switch x
    bool lowercase = false;
    std::optional<std::string> home = std::nullopt;
};

void setCommandLine(const CommandLineOf& line) {
    resetRecords();
    CommandLine.patternCount = 0;
    for (const std::string& pattern : line.patterns) addPattern(pattern);
    SwitchFlags.flagX = line.fullPaths;
    CommandLine.lowercaseNames = line.lowercase;
    CommandLine.homeDirectory = line.home;
}

constexpr auto e = ReadingCommand::extract;
constexpr auto t = ReadingCommand::test;
constexpr auto p = ReadingCommand::print;
constexpr auto s = ReadingCommand::selfExtractor;
constexpr auto unsafe = MemberFate::skippedUnsafeName;
constexpr auto method = MemberFate::skippedMethod;
constexpr auto noCrc = MemberFate::skippedNoCrc;
constexpr auto decoded = MemberFate::decoded;
constexpr auto copied = MemberFate::copied;

TEST(ReadingPlan, DecidesFromTheHeaderWhatEachCommandDoes) {
    const struct {
        ReadingCommand command;
        CommandLineOf line;
        MemberHeader header;
        MemberFate fate;
        std::string outputPath;  // e only
    } cases[] = {
        // The packed methods are decoded, the stored ones only copied.
        {t, {}, header("A.TXT", "-zv1-"), decoded, ""},
        {t, {}, header("A.TXT", "-lz5-"), decoded, ""},
        {t, {}, header("A.TXT", "-zv0-"), copied, ""},
        {t, {}, header("A.TXT", "-lz4-"), copied, ""},
        {p, {}, header("A.TXT", "-zv1-", 0), decoded, ""},
        // Only t needs the CRC; an unknown method goes before it.
        {t, {}, header("A.TXT", "-zv1-", 100, false), noCrc, ""},
        {t, {}, header("A.TXT", "-zv0-", 100, false), noCrc, ""},
        {t, {}, header("A.TXT", "-zv9-", 100, false), method, ""},
        {p, {}, header("A.TXT", "-zv1-", 100, false), decoded, ""},
        {p, {}, header("A.TXT", "-lh5-"), method, ""},
        // s converts stored and frozen members, whose data its stubs unpack, by copying them.
        {s, {}, header("A.TXT", "-zv1-"), copied, ""},
        {s, {}, header("A.TXT", "-zv0-", 100, false), copied, ""},
        {s, {}, header("A.TXT", "-lz5-"), method, ""},
        {s, {}, header("A.TXT", "-lz4-"), method, ""},
        {s, {}, header("A.TXT", "-zv9-"), method, ""},
        // e: the output path below the target, the bare name unless switch x.
        {e, {}, header("A.TXT", "-zv1-"), decoded, "A.TXT"},
        {e, {.home = "OUT\\"}, header("SUB\\A.TXT", "-zv1-"), decoded, "OUT\\A.TXT"},
        {e, {.fullPaths = true, .home = "OUT\\"}, header("SUB\\A.TXT", "-zv1-"), decoded, "OUT\\SUB\\A.TXT"},
        {e, {.fullPaths = true}, header("SUB/A.TXT", "-zv0-"), copied, "SUB\\A.TXT"},
        {e, {.fullPaths = true}, header("C:\\\\SUB\\A.TXT", "-zv1-"), decoded, "SUB\\A.TXT"},
        {e, {.lowercase = true}, header("README.TXT", "-zv1-"), decoded, "readme.txt"},
        {e, {}, header("A.TXT", "-zv1-", 100, false), decoded, "A.TXT"},
        {e, {}, header("A.TXT", "-zv9-"), method, "A.TXT"},
        // A name that could reach outside the target or names no file; without switch x only
        // the bare name counts.
        {e, {.fullPaths = true}, header("..\\EVIL.TXT", "-zv1-"), unsafe, ""},
        {e, {}, header("..\\EVIL.TXT", "-zv1-"), decoded, "EVIL.TXT"},
        {e, {.fullPaths = true}, header("SUB\\\\A.TXT", "-zv1-"), unsafe, ""},
        {e, {}, header("SUB\\..", "-zv1-"), unsafe, ""},
        {e, {.fullPaths = true}, header("..\\EVIL.TXT", "-zv9-"), unsafe, ""},
        // The name rule is e's alone.
        {t, {.fullPaths = true}, header("..\\EVIL.TXT", "-zv1-"), decoded, ""},
    };
    for (const auto& c : cases) {
        setCommandLine(c.line);
        const ReadingPlan plan(c.command);
        const std::optional<PlannedMember> member = plan.take(c.header);
        const std::string name(storedNameOf(c.header));
        ASSERT_TRUE(member) << name;
        EXPECT_EQ(member->fate, c.fate) << name << " " << c.header.method();
        EXPECT_EQ(member->outputPath, c.outputPath) << name;
    }
}

// The helpers' question gets the command's answer, member for member, without counting: only
// the command's own walk counts the patterns that select a member.
TEST(ReadingPlan, ForeseesWhatTheCommandTakesWithoutCounting) {
    setCommandLine({.patterns = {"*.C", "A.*"}, .fullPaths = true});
    const std::vector<MemberHeader> members = {
        header("A.C", "-zv1-"), header("B.C", "-zv0-", 100, false), header("A.H", "-lz5-"),
        header("B.H", "-zv1-"), header("..\\A.C", "-zv1-"),
    };
    const std::vector<bool> selected = {true, true, true, false, true};
    const ReadingPlan plan(e);
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::optional<PlannedMember> foreseen = plan.foresee(members[i]);
        EXPECT_EQ(foreseen.has_value(), selected[i]) << i;
        EXPECT_EQ(CommandLine.PatternTable[0].matchCount + CommandLine.PatternTable[1].matchCount, 0) << i;
    }
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::optional<PlannedMember> foreseen = plan.foresee(members[i]);
        const std::optional<PlannedMember> taken = plan.take(members[i]);
        ASSERT_EQ(taken.has_value(), selected[i]) << i;
        if (!taken) continue;
        EXPECT_EQ(foreseen->fate, taken->fate) << i;
        EXPECT_EQ(foreseen->outputPath, taken->outputPath) << i;
    }
    EXPECT_EQ(CommandLine.PatternTable[0].matchCount, 3);  // *.C: A.C, B.C, ..\A.C
    EXPECT_EQ(CommandLine.PatternTable[1].matchCount, 3);  // A.*: A.C, A.H, ..\A.C
}

// A helper melts only what the command decodes and has bytes to decode: never a member the
// plan copies or skips, nor an empty one.
TEST(ReadingPlan, OnlyDecodedMembersWithDataAreWorthAHelper) {
    const struct {
        ReadingCommand command;
        MemberHeader header;
        bool worth;
    } cases[] = {
        {t, header("A.TXT", "-zv1-"), true},
        {t, header("A.TXT", "-lz5-"), true},
        {p, header("A.TXT", "-zv1-", 100, false), true},
        {t, header("A.TXT", "-zv1-", 100, false), false},
        {t, header("A.TXT", "-zv1-", 0), false},
        {t, header("A.TXT", "-zv0-"), false},
        {t, header("A.TXT", "-zv9-"), false},
        {e, header("A.TXT", "-zv1-"), true},
        {e, header("SUB\\\\A.TXT", "-zv1-"), false},
    };
    for (const auto& c : cases) {
        setCommandLine({.fullPaths = true});
        const ReadingPlan plan(c.command);
        const std::optional<PlannedMember> member = plan.foresee(c.header);
        ASSERT_TRUE(member) << storedNameOf(c.header);
        EXPECT_EQ(ReadingPlan::worthMeltingAhead(*member, c.header), c.worth)
            << storedNameOf(c.header) << " " << c.header.method() << " " << c.header.originalSize();
    }
}

TEST(ReadingPlan, TakesOnlySelectedMembers) {
    setCommandLine({.patterns = {"SUB\\*.C"}});
    for (const ReadingCommand command : {e, t, p, s}) {
        const ReadingPlan plan(command);
        EXPECT_TRUE(plan.take(header("SUB\\X.C", "-zv1-")));
        EXPECT_FALSE(plan.take(header("X.C", "-zv1-")));
        EXPECT_FALSE(plan.foresee(header("SUB\\X.H", "-zv1-")));
    }
}

}  // namespace
