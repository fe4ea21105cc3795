/*
 * Turns the selected members of an archive into a DOS program that unpacks them, either a small
 * form loaded whole into memory or a large form that reads its own file. The members first go into
 * a temporary archive, because the EXE header and the small stub need the total length before the
 * first output byte is written. Then the prefix (EXE header, patched stub, key word) is built in
 * memory, tested against the first-header search and written ahead of the members. The shared
 * oldHeader carries the current member from the archive walk through the name check to the header
 * writer.
 */
#include "sfx/builder.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/engine_io.h"
#include "format/archive_walk.h"
#include "plan/reading_plan.h"
#include "ahead/command_coder.h"
#include "platform/file.h"
#include "sfx/dos_names.h"

namespace {

[[noreturn]] void failWrite(const std::string& name) { fatalError(errCannotWrite, name); }

void write(platform::Stream& stream, const void* bytes, std::size_t count, const std::string& name) {
    if (!stream.write(bytes, count)) failWrite(name);
}


// The key word with its NUL, as it stands between the large stub and the members.
std::vector<uint8_t> keywordBytes() {
    std::vector<uint8_t> bytes(SwitchFlags.sfxKeyword.begin(), SwitchFlags.sfxKeyword.end());
    bytes.push_back(0);
    return bytes;
}

// A member that its stub could only extract under another name, or not at all, makes no file.
void checkMemberName(bool large, const StubImage& stub) {
    // The name is taken from oldHeader as it stands now, so for the small form the directory part
    // must already be cut off.
    const std::string_view name(reinterpret_cast<const char*>(oldHeader.bytes + headerField::name),
                                static_cast<std::size_t>(oldHeader.nameLength()));
    const bool creates = large ? largeStubCanCreate(name) : smallStubCanCreate(name);
    // A header larger than the stub's buffer is refused too, with the same message, even if its
    // name is a good one.
    if (!creates || oldHeader.size() > stub.longestHeader) fatalMessage(textOf(textNotDosName), memberName);
}

// The large form's key word must leave the first header where the reading commands find it.
void checkKeywordLength() {
    if (SwitchFlags.sfxKeyword.size() <= longestKeyword()) return;
    fatalMessage(textf(textOf(textKeywordTooLong), longestKeyword()).c_str(), SwitchFlags.sfxKeyword);
}

// Creates the output in its own directory, unnamed (or under a temporary name) until it is
// complete, so that an existing file is replaced only by a complete one.
void createOutput(const std::string& name, platform::Stream& outputFile) {
    const uint16_t existing = getAttributes(name);
    if (!(existing & platform::attrMissing)) {
        // A directory or a read-only file of this name is refused before anything is created; an
        // ordinary file passes and stays in place until the commit.
        if (existing & platform::attrDirectory) fatalError(errCannotCreateFile, name);
        if (existing & platform::attrReadOnly) fatalError(errReadOnly, name);
    }
    const platform::Status status = writeBeside(directoryPart(name), name, outputFile);
    if (status == platform::Status::accessDenied) fatalError(errReadOnly, name);
    if (status != platform::Status::ok) fatalError(errCannotCreateFile, name);
}

}  // namespace

std::array<uint8_t, exeHeaderLength> sfxExeHeader(uint32_t loadImageSize, const StubImage& stub) {
    std::array<uint8_t, exeHeaderLength> header{};
    const auto put = [&header](std::size_t at, uint32_t value) {
        header[at] = static_cast<uint8_t>(value);
        header[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    header[0] = 'M';
    header[1] = 'Z';
    // The length goes in as whole 512-byte pages plus the bytes used in the last one: 1000 bytes
    // give 488 and 2 pages, 1024 give 0 and 2, where 0 stands for a full last page.
    put(2, loadImageSize % 512);
    put(4, (loadImageSize + 511) / 512);
    put(6, 0);                      // no relocations
    put(8, exeHeaderLength / 16);   // header paragraphs
    put(10, stub.workParagraphs);   // the work area behind the image
    put(12, 0xFFFF);                // and all other memory
    // Segments count from the load segment, which lies 10h paragraphs above the PSP, so FFF0h
    // wraps round to the PSP itself and IP 100h meets the first byte of the image.
    put(14, 0xFFF0);                // SS = the PSP's segment
    put(16, stub.initialSp);
    put(20, 0x0100);                // IP
    put(22, 0xFFF0);                // CS = the PSP's segment
    put(24, 0x001E);                // relocation table offset
    return header;
}

bool smallFormFits(uint64_t total) {
    constexpr uint64_t pspParagraphs = 256 / 16;
    // For a total of 1000 bytes, 1032 bytes with the header take 3 pages; that is 96 paragraphs,
    // less 2 for the header, so 94 are loaded. The sum is done in 64 bits so that a huge total is
    // refused rather than wrapped.
    const uint64_t pages = (exeHeaderLength + total + 511) / 512;
    const uint64_t loadImage = pages * (512 / 16) - exeHeaderLength / 16;  // whole pages, less the header
    return pspParagraphs + loadImage + smallStubImage().workParagraphs <= largestProgramBlock;
}

std::vector<uint8_t> patchedSmallStub(uint32_t total) {
    const StubImage& stub = smallStubImage();
    std::vector<uint8_t> image(stub.bytes, stub.bytes + stub.length);
    // Counts the PSP's 256 bytes as well and rounds up: a total of 1000 gives 1271 / 16 = 79. The
    // field is a 16-bit word, low byte first, which is enough for a total that smallFormFits has
    // accepted.
    const uint32_t paragraphs = (total + 256 + 15) / 16;
    image[imageParagraphsOffset] = static_cast<uint8_t>(paragraphs);
    image[imageParagraphsOffset + 1] = static_cast<uint8_t>(paragraphs >> 8);
    return image;
}

std::vector<uint8_t> patchedLargeStub(std::string_view ownName) {
    const StubImage& stub = largeStubImage();
    std::vector<uint8_t> image(stub.bytes, stub.bytes + stub.length);
    // A name shorter than the field leaves the rest of the field as the stub image has it; a
    // longer one is cut to the field's width.
    std::memcpy(image.data() + ownNameOffset, ownName.data(), std::min(ownName.size(), ownNameWidth));
    return image;
}

void cutToBareName(MemberHeader& header) {
    const std::size_t n = static_cast<std::size_t>(header.nameLength());
    const std::string_view name(reinterpret_cast<const char*>(header.bytes + headerField::name), n);
    const std::size_t slash = findLastChar(name, '\\');
    if (slash == noPosition) return;
    const std::size_t k = slash + 1;  // bytes up to and including the last backslash
    const std::size_t end = header.length();
    // For DIR\A.TXT, k is 4: the five name bytes and whatever follows them move down by 4, the
    // name length drops from 9 to 5 and the size byte by 4. The old end must be taken before the
    // size byte changes.
    std::memmove(header.bytes + headerField::name, header.bytes + headerField::name + k, end - headerField::name - k);
    header.bytes[headerField::nameLength] = static_cast<uint8_t>(n - k);
    header.bytes[headerField::size] = static_cast<uint8_t>(header.size() - static_cast<int>(k));
    // Comes last, since the sum has to match the bytes as they now stand.
    header.bytes[headerField::checksum] = headerChecksum(header);
}

std::string sfxOutputName(const std::string& archiveName, const std::string& home, bool exe) {
    std::string path = archiveName;
    char pattern[12] = {};
    splitPattern(path, pattern);
    // The pattern holds eight name bytes and then three of extension; copying exactly three keeps
    // the final NUL.
    std::memcpy(pattern + 8, exe ? "EXE" : "COM", 3);
    return home + joinPattern(pattern);
}

std::size_t longestKeyword() {
    // The last 1 is the key word's NUL; a key word of just this length puts the first header
    // exactly at lastFirstHeaderOffset.
    return lastFirstHeaderOffset - exeHeaderLength - largeStubImage().length - 1;
}

void makeSelfExtractor() {
    const bool large = SwitchFlags.flagX != 0;
    const StubImage& stub = large ? largeStubImage() : smallStubImage();
    if (large) checkKeywordLength();

    platform::Stream& archive = findFirstHeader();
    printNotice(textOf(textMakingSelfExtractor), CommandLine.archiveName);

    platform::Stream tempArchive;  // the converted members, then copied behind the stub
    const std::string tempName = claimFreeTempArchive(SwitchFlags.WorkDirectory, "ZORVA", ".)2(", tempArchive);
    FileState.writingName = tempName;

    const ReadingPlan plan(ReadingCommand::selfExtractor);
    ArchiveWalk walk(archive, ArchiveWalk::Role::command);
    while (walk.next(oldHeader)) {
        const std::optional<PlannedMember> member = plan.take(oldHeader);
        if (!member) continue;
        printOutput(textf(textOf(textConverting), memberName));
        if (member->fate == MemberFate::skippedMethod) {
            printOutput(textOf(textMethodNotSupported));
            continue;
        }
        // Must come before the name check, because the small stub takes no name with a backslash
        // in it.
        if (!large) cutToBareName(oldHeader);
        checkMemberName(large, stub);
        writeHeader(oldHeader);
        CoderContext& coder = commandCoder();
        coder.EngineIo.crcCopy = false;
        copyWithCrc(coder, archive, tempArchive, oldHeader.packedSize());
        printOutput("\n");
    }
    archive.close();
    trackArchiveStream(nullptr);
    // The zero byte ends the list of members, so it is written even when no member was taken.
    if (!tempArchive.putByte(0) || !tempArchive.flush()) failWrite(tempName);

    const int64_t sectionLength = tempArchive.tell();
    // A length of 1 is the end byte alone: nothing was selected or convertible, so no output file
    // is made.
    if (sectionLength <= 1) {
        releaseTempArchive();
        return;
    }
    // Tested on the 64-bit length, before it is narrowed to 32 bits below.
    if (!large && !smallFormFits(static_cast<uint64_t>(sectionLength) + stub.length))
        fatalMessage(textOf(textTooLargeForSmallForm), CommandLine.archiveName);
    const uint32_t length = static_cast<uint32_t>(sectionLength);
    const uint32_t total = length + static_cast<uint32_t>(stub.length);
    if (!tempArchive.seek(0)) fatalError(errCannotRead, tempName);
    FileState.readingName = tempName;

    const bool exe = large || total > largestComFile;
    const std::string home = CommandLine.homeDirectory.value_or("");
    const std::string outputName = sfxOutputName(CommandLine.archiveName, home, exe);

    // Everything in front of the members, checked against the first-header search.
    std::vector<uint8_t> prefix;
    if (exe) {
        // The small stub extracts from memory, so its load image covers the members; for the large
        // one DOS loads just the stub, and the key word and members stay in the file.
        const uint32_t loadImage = static_cast<uint32_t>(exeHeaderLength) + (large ? stub.length : total);
        const auto header = sfxExeHeader(loadImage, stub);
        prefix.assign(header.begin(), header.end());
    }
    const std::vector<uint8_t> image = large ? patchedLargeStub(outputName.substr(home.size())) : patchedSmallStub(total);
    prefix.insert(prefix.end(), image.begin(), image.end());
    if (large) {
        const std::vector<uint8_t> keyword = keywordBytes();
        prefix.insert(prefix.end(), keyword.begin(), keyword.end());
    }
    // Joins the prefix to the first member bytes and runs the same search a reading command would
    // use. If it stops at another offset than the end of the prefix, the result could not be read
    // as an archive.
    const std::size_t firstBytes = std::min<std::size_t>(length, headerBufferSize);
    std::vector<uint8_t> start(prefix.size() + firstBytes);
    std::copy(prefix.begin(), prefix.end(), start.begin());
    if (tempArchive.read(start.data() + prefix.size(), firstBytes) != firstBytes) fatalError(errCannotRead, tempName);
    // Back to the start, as the copy behind the prefix needs the bytes just read once more.
    if (!tempArchive.seek(0)) fatalError(errCannotRead, tempName);
    if (firstHeaderOffset(start.data(), start.size()) != prefix.size())
        fatalMessage(textOf(textKeywordLikeHeader), SwitchFlags.sfxKeyword);

    // Asked before anything is created, so that a no leaves the existing file untouched and has
    // just the temporary archive to remove.
    if (!(getAttributes(outputName) & platform::attrMissing)) {
        printError(textf("'%s' : %s", outputName.c_str(), FatalError[textOverwriteQuestion]));
        if (askYesNo() == 'N') {
            releaseTempArchive();
            return;
        }
    }
    FileState.writingName = outputName;
    platform::Stream outputFile;  // the self-extracting file, under a temporary name until done
    createOutput(outputName, outputFile);
    write(outputFile, prefix.data(), prefix.size(), outputName);
    CoderContext& coder = commandCoder();
    coder.EngineIo.crcCopy = false;
    copyWithCrc(coder, tempArchive, outputFile, length);
    // Until this succeeds an existing file of that name is still the old one.
    if (commitBeside(directoryPart(outputName), outputName) != platform::Status::ok) failWrite(outputName);
    printOutput(textf(textOf(textCreated), outputName.c_str()));
    releaseTempArchive();
}
