#include "ops/extract.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "core/file_state.h"
#include "core/messages.h"
#include "core/names.h"
#include "core/records.h"
#include "engine/decoders.h"
#include "engine/engine_io.h"
#include "format/archive_walk.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "ahead/command_coder.h"
#include "ahead/melt_ahead.h"
#include "ops/progress.h"
#include "platform/beneath.h"
#include "platform/file.h"
#include "platform/lookup_cache.h"
#include "platform/path.h"

namespace {

platform::Stream outputFile;  // command e: the member's file, under its temporary name
platform::Stream nullFile;    // command t

// The stored name as a relative path: "/" read as the separator it is on DOS, and leading
// drive prefixes and separators dropped, so that it can only name a place below the target.
std::string relativeName(std::string_view stored) {
    std::string name(stored);
    for (platform::NameCursor c(name); !c.atEnd(); c.next())
        if (c.single() == '/') name[c.position()] = '\\';
    std::size_t start = 0;
    for (;;) {
        if (const std::size_t drive = platform::drivePrefixLength(std::string_view(name).substr(start)); drive > 0)
            start += drive;
        else if (start < name.size() && name[start] == '\\')
            ++start;
        else
            break;
    }
    return name.substr(start);
}

// False for a relative name that could escape the target or names no file: a ".." component,
// an empty component, or a "/" behind a lead byte (the host would take it for a separator).
bool isSafeRelative(std::string_view name) {
    std::size_t start = 0;
    for (std::size_t i = 0; i <= name.size(); ++i) {
        if (i < name.size() && name[i] != '\\') {
            if (isLeadByte(static_cast<unsigned char>(name[i])) && i + 1 < name.size()) {
                if (name[i + 1] == '/') return false;
                ++i;
            }
            continue;
        }
        const std::string_view component = name.substr(start, i - start);
        if (component.empty() || component == "..") return false;
        start = i + 1;
    }
    return true;
}

// The same rule checked on the host paths that will really be used: the output must lie
// below the target directory, with no ".." among the host components it adds.
bool staysInside(const std::string& target, const std::string& path) {
    const std::string hostTarget = platform::hostPath(target);
    const std::string hostFull = platform::hostPath(path);
    if (hostFull.compare(0, hostTarget.size(), hostTarget) != 0) return false;
    const std::string_view rest = std::string_view(hostFull).substr(hostTarget.size());
    if (hostTarget.empty() && !rest.empty() && rest[0] == '/') return false;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= rest.size(); ++i) {
        if (i < rest.size() && rest[i] != '/') continue;
        if (rest.substr(start, i - start) == "..") return false;
        start = i + 1;
    }
    return true;
}

// Command e's target directory: the home directory, else the current one.
std::string outputBase() { return CommandLine.homeDirectory.value_or(""); }

// Command e: the output path of the member in hand, or nothing when its stored name is unsafe
// or its directories would be reached through a symbolic link below the target.
std::optional<std::string> outputPathOf(std::string_view stored) {
    const std::string target = outputBase();
    std::string relative = relativeName(stored);
    if (!SwitchFlags.flagX) relative.erase(0, namePartStart(relative));
    if (CommandLine.lowercaseNames) lowercaseDosName(relative);
    if (!isSafeRelative(relative)) return std::nullopt;
    std::string path = target + relative;
    if (!staysInside(target, path) || platform::reachesThroughLink(target, path)) return std::nullopt;
    return path;
}

[[noreturn]] void failWrite() { fatalError(errCannotWrite, FileState.writingName); }

void writeText(platform::Stream& stream, std::string_view text) {
    if (!stream.writeText(text)) failWrite();
}

// Command e: creates the member's file in its own directory, unnamed (or under a temporary
// name) until it is complete, so that an existing file is replaced only by a complete one.
// False when it cannot be created.
bool openOutputFile(const std::string& path) {
    const std::optional<FoundEntry> existing = lookUpEntry(path);
    if (existing && (existing->attributes & platform::attrDirectory)) return false;
    if (writeBeside(outputBase(), path, outputFile) != platform::Status::ok) return false;
    FileState.writingName = path;
    return true;
}

// Command e: the complete file takes its place, with the member's time stamp and attributes
// (over the mode of the file it replaces), all set through its own descriptor. A damaged one
// never replaces a file that stands there: it is kept beside it, under the name returned
// (empty when the output took its own place).
std::string commitOutputFile(const std::string& path, bool damaged) {
    platform::setFileStamp(outputFile.handle(), {oldHeader.time(), oldHeader.date()});
    std::string kept;
    const platform::Status status = damaged && lookUpEntry(path)
                                        ? keepBeside(outputBase(), path, kept)
                                        : commitBeside(outputBase(), path, oldHeader.attributes());
    if (status != platform::Status::ok) failWrite();
    return kept;
}

// A directory made for command e's output: the part that the home directory gave is spelled
// as the user typed it; the member's own directories keep their stored form.
std::string spelledForMaking(const std::string& directory) {
    const std::string home = outputBase();
    const std::size_t typed = std::min(directory.size(), home.size());
    if (CommandLine.homeSpelling.size() != home.size() || directory.compare(0, typed, home, 0, typed) != 0)
        return directory;
    return CommandLine.homeSpelling.substr(0, typed) + directory.substr(typed);
}

// The directory of the last output whose directories were all found or made: the members of
// one directory follow each other, so their directories are looked up once. Kept only while
// the run keeps what it learns of the host (see platform/lookup_cache.h).
std::string preparedDirectory;

bool isPreparedDirectory(const std::string& directory) {
    if (!platform::keepingLookups() || preparedDirectory.compare(0, directory.size(), directory) != 0) return false;
    return preparedDirectory.size() == directory.size() || preparedDirectory[directory.size()] == '\\';
}

void notePreparedDirectory(const std::string& path) {
    const std::size_t nameStart = platform::lastComponentStart(path);
    preparedDirectory = nameStart > 0 ? path.substr(0, nameStart - 1) : std::string();
}

}  // namespace

void decodeMember(int method, platform::Stream& archive, platform::Stream& output) {
    CoderContext& coder = commandCoder();
    EngineIoRecord& io = coder.EngineIo;
    io.input = &archive;
    io.output = &output;
    io.remaining = oldHeader.originalSize();
    io.packedLimit = oldHeader.packedSize();
    io.crc = 0;
    // Only this decode is a test's: the copies that may follow write.
    coder.discard = CommandLine.testOnly != 0;
    switch (method) {
        case methodFrozen: meltMember(coder); break;
        case methodLz5: unpackLz5Member(coder); break;
        default: copyStoredMember(coder); break;
    }
    coder.discard = false;
}

bool decodedMemberDamaged() {
    // A member whose packed bytes ran out before its size was reached is damaged, whatever
    // its CRC says.
    const EngineIoRecord& io = commandCoder().EngineIo;
    return io.remaining > 0 || (oldHeader.hasCrc() && oldHeader.crc() != io.crc);
}

bool prepareOutput(const std::string& path) {
    std::size_t start = platform::drivePrefixLength(path);
    if (start < path.size() && path[start] == '\\') ++start;

    char answer = SwitchFlags.flagM ? 'Y' : 'N';
    for (std::size_t slash = findChar(path, '\\', start); slash != noPosition; slash = findChar(path, '\\', slash + 1)) {
        const std::string directory = path.substr(0, slash);
        if (isPreparedDirectory(directory)) continue;
        const std::optional<FoundEntry> found = lookUpEntry(directory);
        if (found) {
            if (!(found->attributes & platform::attrDirectory)) fatalError(errCannotMakeDirectory, directory);
            continue;
        }
        if (answer == 'N') {
            printError(textf("'%s' : %s", path.c_str(), FatalError[textMakeDirectoryQuestion]));
            answer = askYesNo();
            if (answer == 'N') return false;
        }
        // The home directory's own parts may be reached through links (the user named it);
        // the member's are made beneath it without following one.
        const platform::Status made = slash < outputBase().size()
                                          ? platform::makeDirectory(spelledForMaking(directory))
                                          : platform::makeDirectoryBeneath(outputBase(), directory);
        if (made != platform::Status::ok) fatalError(errCannotMakeDirectory, directory);
    }
    notePreparedDirectory(path);

    const std::optional<FoundEntry> found = lookUpEntry(path);
    if (!found) return true;
    // An existing read-only file is replaced only by a member with exactly its attributes.
    if ((found->attributes & platform::attrReadOnly) && (found->attributes & 0xFF) != oldHeader.attributes()) {
        printError(textf("'%s' %s\n", path.c_str(), FatalError[errReadOnly]));
        CommandLine.exitStatus = 1;
        return false;
    }
    answer = 'Y';
    const uint32_t existingTime = static_cast<uint32_t>(found->stamp.date) << 16 | found->stamp.time;
    if (!SwitchFlags.flagC && existingTime >= memberTime(oldHeader)) {
        printOutput(textf(textOf(textSkippedExisting), path.c_str()));
        answer = 'N';
    }
    if (answer == 'Y' && !SwitchFlags.flagM) {
        printError(textf("'%s' : %s", path.c_str(), FatalError[textOverwriteQuestion]));
        answer = askYesNo();
    }
    if (answer == 'N') return false;
    platform::setAttributesBeneath(outputBase(), path, platform::attrArchive);
    return true;
}

int extractMembers() {
    const bool extracting = CommandLine.commandLetter == 'E';
    const bool testing = CommandLine.commandLetter == 'T';
    const bool printing = CommandLine.commandLetter == 'P';
    const char* working = textOf(testing ? textTesting : textMelting);
    const char* done = textOf(testing ? textTested : textMelted);
    // p: the "<<< name >>>" line before each member and the line end after it.
    const bool framed = SwitchFlags.flagV != 2 && !CommandLine.rawData;

    int count = 0;
    preparedDirectory.clear();
    platform::Stream& archive = findFirstHeader();
    archive.setBufferSize(platform::Stream::defaultBufferSize);
    const MeltingAhead ahead(archive);
    printNotice(textOf(textExtractingFrom), CommandLine.archiveName);
    if (printing && SwitchFlags.flagV == 1)
        writeText(*FileState.memberStream, textf(textOf(textExtractingFromHeading), CommandLine.archiveName.c_str()));

    ArchiveWalk walk(archive, ArchiveWalk::Role::command);
    while (walk.next(oldHeader)) {
        if (!matchMember(memberName)) continue;
        const int method = methodIndex(oldHeader);
        std::string path;
        bool skip = false;
        if (extracting) {
            const std::optional<std::string> output = outputPathOf(memberName);
            if (!output) {
                printOutput(textf(textOf(textSkippedUnsafeName), shownName(memberName).c_str()));
                CommandLine.exitStatus = 1;
                skip = true;
            } else {
                path = *output;
                skip = !prepareOutput(path);
            }
        }
        if (!skip && method < 0) {
            printOutput(textf(textOf(textSkippedUnknownMethod), shownName(extracting ? path : memberName).c_str()));
            skip = true;
        }
        if (!skip && testing && !oldHeader.hasCrc()) {
            printOutput(textf(textOf(textSkippedNoCrc), shownName(memberName).c_str()));
            skip = true;
        }
        if (!skip && extracting && !openOutputFile(path)) {
            printOutput(textf(textOf(textSkippedCannotCreate), shownName(path).c_str()));
            CommandLine.exitStatus = 1;
            skip = true;
        }
        if (skip) continue;

        ++count;
        if (extracting) {
            printOutput(shownName(path) + " ");
        } else if (testing) {
            printOutput(shownName(memberName) + " ");
            // Opened at the first member tested and kept for the others.
            if (!nullFile.isOpen()) {
                platform::Handle handle = platform::noHandle;
                if (platform::openNullDevice(handle) != platform::Status::ok) fatalError(errCannotCreateFile, "nul");
                nullFile.attach(handle);
            }
            trackMemberStream(&nullFile);
        } else {
            if (framed) writeText(*FileState.memberStream, textf("<<< %s >>>\n", shownName(memberName).c_str()));
            if (SwitchFlags.flagV != 0) printOutput(shownName(memberName) + " ");
            if (!FileState.memberStream->flush()) failWrite();
        }
        platform::Stream& output = *FileState.memberStream;
        // Member data going to the screen gets no progress bar, for this member and all later.
        // Only p can write to it: e and t write to the files they opened themselves.
        if (printing && platform::isConsole(output.handle()))
            SwitchFlags.flagN = 1;
        else
            output.setBufferSize(platform::Stream::defaultBufferSize);

        startProgress(oldHeader.originalSize(), working);
        if (!writeMeltedAhead(archive.tell(), oldHeader, output)) decodeMember(method, archive, output);
        if (!output.flush()) failWrite();
        const bool damaged = decodedMemberDamaged();
        std::string keptName;
        if (extracting) {
            keptName = commitOutputFile(path, damaged);
        } else if (!testing && framed) {
            writeText(output, "\n");
        }
        closeProgress();
        if (damaged) {
            walk.memberFailed();
            CommandLine.exitStatus = 1;
            printOutput(textOf(textCrcFailed));
            if (!keptName.empty())
                printOutput(textf(textOf(textDamagedKeptBeside), shownName(keptName).c_str(), shownName(path).c_str()));
        } else if (!(printing && SwitchFlags.flagV == 0)) {
            printOutput(textf("%s\n", done));
        }
    }
    archive.close();
    trackArchiveStream(nullptr);
    return count;
}
