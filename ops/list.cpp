#include "ops/list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/messages.h"
#include "core/records.h"
#include "format/archive_walk.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "platform/file.h"

namespace {

// Columns of a member line.
constexpr std::size_t nameColumn = 2;
constexpr std::size_t attributeColumn = 60;  // 60..63
constexpr std::size_t methodColumn = 65;     // 65..69
constexpr std::size_t crcColumn = 71;        // 71..74
// A bare name copied from column 2 may run over the columns to its right, but never into the
// line end at column 75: from 74 characters on it is cut after column 73.
constexpr std::size_t longNameLength = 74;
constexpr std::size_t cutNameLength = 72;

struct Totals {
    uint32_t count = 0;
    uint32_t original = 0;
    uint32_t packed = 0;
};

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
    for (int b = 0; b < 6; ++b) {
        if (!(attributes & (1u << b))) continue;
        const std::size_t column = b < 3 ? attributeColumn + 3 - b : attributeColumn;
        line[column] = "ohs--a"[b];
    }
    if (!header.hasCrc()) line.replace(crcColumn, 4, "****");
    return line;
}

}  // namespace

void listArchive() {
    Totals totals;
    platform::Stream& archive = findFirstHeader();
    printOutput(textf(textOf(textListingHeading), CommandLine.archiveName.c_str()));
    printOutput(textOf(textListingColumns));
    printOutput("--------------  --------  -------- ------ -------- -------- ---- ----- ----\n");

    ArchiveWalk walk(archive, ArchiveWalk::Role::command);
    while (walk.next(oldHeader)) {
        if (matchMember(memberName)) {
            std::string line = memberLine(oldHeader);
            if (SwitchFlags.flagX) {
                printOutput(shownName(memberName) + "\n");
            } else {
                if (bareName != memberName) line[0] = '+';
                const std::string name = shownName(bareName);
                std::size_t length = name.size();
                if (length >= longNameLength) length = cutNameLength;
                line.replace(nameColumn, length, name, 0, length);
            }
            printOutput(line);
            ++totals.count;
            totals.original += oldHeader.originalSize();
            totals.packed += oldHeader.packedSize();
        }
    }

    if (totals.count == 0) {
        printOutput(textOf(textListingNoFile));
    } else {
        printOutput("--------------  --------  -------- ------ -------- --------\n");
        const uint16_t ratio = static_cast<uint16_t>(compressionRatio(totals.packed, totals.original));
        platform::DosStamp stamp;
        platform::getFileStamp(archive.handle(), stamp);
        const DisplayTime t = decodeTime(stamp.date, stamp.time);
        printOutput(textf(textOf(textListingTotals),
                          static_cast<unsigned long>(totals.count),
                          static_cast<unsigned long>(totals.original), static_cast<unsigned long>(totals.packed),
                          ratio / 10, ratio % 10, t.year, t.month, t.day, t.hour, t.minute, t.second));
    }
    archive.close();
}
