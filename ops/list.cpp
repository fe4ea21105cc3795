#include "ops/list.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "format/archive_walk.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "ops/list_json.h"
#include "platform/file.h"

namespace {

// Columns of a member line.
constexpr std::size_t nameColumn = 2;
constexpr std::size_t nameWidth = 12;        // 2..13
constexpr std::size_t attributeColumn = 60;  // 60..63
constexpr std::size_t methodColumn = 65;     // 65..69
constexpr std::size_t crcColumn = 71;        // 71..74

// Exact sums: past 32 bits only on a host that holds such members.
struct Totals {
    uint32_t count = 0;
    uint64_t original = 0;
    uint64_t packed = 0;
};

// The ratio counts tenths of a percent, so 437 prints as 43.7%. For a member without a CRC the
// printed zero only holds the columns until the asterisks replace it.
std::string memberLine(const MemberHeader& header) {
    const uint16_t ratio = static_cast<uint16_t>(compressionRatio(header.packedSize(), header.originalSize()));
    const DisplayTime t = decodeTime(header.date(), header.time());
    std::string line = textf("              %10lu%10lu %3d.%1d%% %2d-%02d-%02d %2d:%02d:%02d ---w       %04X\n",
                             static_cast<unsigned long>(header.originalSize()),
                             static_cast<unsigned long>(header.packedSize()), ratio / 10, ratio % 10, t.year,
                             t.month, t.day, t.hour, t.minute, t.second, header.hasCrc() ? header.crc() : 0u);
    // Oversized numbers make the line longer; the fixed columns are overwritten all the same.
    line.replace(methodColumn, 5, header.method());
    const uint16_t attributes = header.attributes();
    // Bits 0 to 2 fill columns 63 down to 61 and bit 5 column 60: 0x21 turns ---w into a--o. Bits
    // 3 and 4 put a dash in column 60, which bit 5, coming later, can still overwrite.
    for (int b = 0; b < 6; ++b) {
        if (!(attributes & (1u << b))) continue;
        const std::size_t column = b < 3 ? attributeColumn + 3 - b : attributeColumn;
        line[column] = "ohs--a"[b];
    }
    if (!header.hasCrc()) line.replace(crcColumn, 4, "****");
    return line;
}

// part relative to whole in tenths of a percent, rounded, for totals past 32 bits.
uint64_t wideRatio(uint64_t part, uint64_t whole) {
    if (whole == 0) return 0;
    return static_cast<uint64_t>((static_cast<unsigned __int128>(part) * 1000 + whole / 2) / whole);
}

// The totals line with the archive file's own time stamp. Sums that fit 32 bits keep the
// original's line, ratio and all; larger ones are shown in full, a blank between them.
void printTotals(const Totals& totals, platform::Stream& archive) {
    platform::DosStamp stamp;
    platform::getFileStamp(archive.handle(), stamp);
    const DisplayTime t = decodeTime(stamp.date, stamp.time);
    const unsigned long count = totals.count;
    if (totals.original <= UINT32_MAX && totals.packed <= UINT32_MAX) {
        const uint16_t ratio = static_cast<uint16_t>(
            compressionRatio(static_cast<uint32_t>(totals.packed), static_cast<uint32_t>(totals.original)));
        printOutput(textf(textOf(textListingTotals), count, static_cast<unsigned long>(totals.original),
                          static_cast<unsigned long>(totals.packed), ratio / 10, ratio % 10, t.year, t.month,
                          t.day, t.hour, t.minute, t.second));
    } else {
        const unsigned long long ratio = wideRatio(totals.packed, totals.original);
        printOutput(textf(textOf(textListingWideTotals), count, static_cast<unsigned long long>(totals.original),
                          static_cast<unsigned long long>(totals.packed), ratio / 10, ratio % 10, t.year,
                          t.month, t.day, t.hour, t.minute, t.second));
    }
}

// The member read last as a line of the table, under its name or below it.
void printTableLine() {
    std::string line = memberLine(oldHeader);
    if (SwitchFlags.flagX) {
        printOutput(shownName(memberName) + "\n");
    } else {
        std::string named = "  " + shownName(bareName);
        if (bareName != memberName) named[0] = '+';
        // A name wider than its column stands whole on a line of its own, as with switch x,
        // rather than under the figures.
        if (named.size() > nameColumn + nameWidth)
            printOutput(named + "\n");
        else
            line.replace(0, named.size(), named);
    }
    printOutput(line);
}

// The member read last, whose header stood at offset, in the listing's form.
void listMember(int64_t offset, bool first) {
    switch (CommandLine.listingForm) {
        case ListingForm::table: printTableLine(); break;
        case ListingForm::names: printResult(shownName(memberName) + "\n"); break;
        case ListingForm::json: printResultBytes(jsonMember(oldHeader, offset, first)); break;
    }
}

}  // namespace

void listArchive() {
    const ListingForm form = CommandLine.listingForm;
    Totals totals;
    platform::Stream& archive = findFirstHeader();
    if (form == ListingForm::table) {
        printOutput(textf(textOf(textListingHeading), CommandLine.archiveName.c_str()));
        printOutput(textOf(textListingColumns));
        printOutput("--------------  --------  -------- ------ -------- -------- ---- ----- ----\n");
    } else if (form == ListingForm::json) {
        printResultBytes(jsonListingHead(CommandLine.archiveName));
    }

    ArchiveWalk walk(archive, ArchiveWalk::Role::command);
    while (walk.next(oldHeader)) {
        if (matchMember(memberName)) {
            listMember(archive.tell() - static_cast<int64_t>(oldHeader.length()), totals.count == 0);
            ++totals.count;
            totals.original += oldHeader.originalSize();
            totals.packed += oldHeader.packedSize();
        }
    }

    if (form == ListingForm::json) {
        printResultBytes(jsonListingEnd());
    } else if (form == ListingForm::table && totals.count == 0) {
        printOutput(textOf(textListingNoFile));
    } else if (form == ListingForm::table) {
        printOutput("--------------  --------  -------- ------ -------- --------\n");
        printTotals(totals, archive);
    }
    archive.close();
}
