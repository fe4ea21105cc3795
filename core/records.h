// The program-wide records that every layer reads: the command line, the switches and the
// file state that the fatal-error clean-up works on. Each is one global instance.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

#include "platform/stream.h"

// One file pattern of the command line (core/pattern_table.h makes them).
struct PatternEntry {
    std::string directory;  // empty, or ending in a backslash or a colon
    char pattern[12] = {};  // 8.3 in 11 blank-padded characters, "?" wildcards, terminated
    // The name part when it is compared whole, being longer than 8.3 (core/name_pattern.h);
    // empty when the 11-character form is compared.
    std::string whole;
    uint16_t matchCount = 0;
};

// What command l writes: the original's table, or for programs one full name per line or JSON.
enum class ListingForm { table, names, json };

struct CommandLineRecord {
    char commandLetter = 0;  // E X T D L V A U M F P S
    bool updatingCommand = false;  // A U M F D: the command writes a new archive
    char switchChar = '-';  // the DOS switch character; "-" starts a switch word as well
    std::string archiveName;
    // archiveName as the host spells a file made there: the case typed (".ZRV" when added), or
    // the existing archive's own. Empty: as archiveName. Only making files uses it.
    std::string archiveSpelling;
    std::optional<std::string> homeDirectory;  // absent acts as "" wherever it is a prefix
    std::string homeSpelling;  // homeDirectory in the case typed, for the directories made of it
    // As many entries as names are given: a shell here expands thousands.
    std::vector<PatternEntry> PatternTable;
    int patternCount = -1;  // -1 until the archive name has been seen, then PatternTable's size
    // The entries without wildcards by directory and name key (literalKey), each list in
    // table order, and the other entries in table order: a name is looked up, not compared
    // with thousands of entries.
    std::unordered_map<std::string, std::vector<int>> literalPatterns;
    std::vector<int> wildcardPatterns;
    int exitStatus = 0;
    // The notices of host files given so far, by text and host path: each is given once.
    std::set<std::pair<std::string, std::string>> noticedFiles;
    bool questionUnanswered = false;  // a question met the end of input (its notice is given)
    // --salvage: a reading walk that meets a damaged header searches on for the next one.
    bool salvage = false;
    bool savedBreakState = false;
    // The long options for scripts (driver/gnu_options.h).
    bool rawData = false;  // --raw: p writes the members' data alone, without framing lines
    ListingForm listingForm = ListingForm::table;  // --names, --json
    bool lowercaseNames = false;  // --lowercase: e gives names all in upper case in lower case
    // Standard output carries a result for programs alone: the messages go to the error stream.
    bool resultAlone() const { return rawData || listingForm != ListingForm::table; }
};

// One byte per switch letter, set by "+" to 1, by "-" to 0, by "2" to 2, and toggled by the
// letter alone (0 to 1, any other value to 0). Only r and v tell 1 from 2; for the others any
// non-zero value is on. Read-only once the command runs, but for the changes noted here.
struct SwitchFlagsRecord {
    // r, file collection: 0 the pattern's own directory, by the wildcard search; 1 that
    // directory and all below it, each file name matched against the 11-character pattern;
    // 2 the wildcard search in the pattern's directory finds files and directories alike, and a
    // directory it finds is taken whole, every file in and below it. Turning it on sets flagX.
    uint8_t flagR = 0;
    // p: a pattern without a directory selects only members stored without one (0: in any
    // directory). A pattern with a directory always needs that directory.
    uint8_t flagP = 0;
    // x: directories are part of member names: stored when adding, recreated when extracting,
    // shown by the listing; command S makes the large self-extractor. Set by r and command V.
    uint8_t flagX = 0;
    uint8_t flagM = 0;  // m: no questions, each counts as answered "Y"
    uint8_t flagA = 0;  // a: files to add may be hidden, system or read-only
    // c: no time-stamp check: updating replaces members, extracting overwrites files, whatever
    // the dates. Set by command A.
    uint8_t flagC = 0;
    // v, for command P: 0 the members go to standard output, each after a "<<< name >>>" line
    // and followed by a line end; 1 into a file that viewerName is run on, the same way under a
    // heading line for the archive; 2 into that file as their bare data, one after the other.
    // v followed by text makes 0 into 1. Cleared by commands E, X and T, and by --raw.
    uint8_t flagV = 0;
    // w: the temporary archive of an updating command is made in WorkDirectory and copied over
    // the archive (0: made beside the archive and renamed). Set by TMP and by w followed by text.
    uint8_t flagW = 0;
    // n: no progress bar. Set by the extraction once a member's data goes to the console.
    uint8_t flagN = 0;
    uint8_t flagT = 0;  // t: an updated archive file gets the date and time of its newest member
    std::string viewerName = "less";  // v followed by text: the program command P runs with flagV
    // TMP, or w followed by text. After start-up it ends in a backslash or colon unless empty
    // (the current directory); the temporary files of commands P and S go there even without flagW.
    std::string WorkDirectory;
    std::string sfxKeyword;  // k followed by text, maybe none: command S writes it into a large self-extractor
};

// Streams and names that an interrupted command may leave half done. A stream field is "set"
// while it points at a stream, even after that stream has been closed, until it is cleared.
// core/file_state.h writes it and tables its states and what the clean-up does in each.
struct FileStateRecord {
    platform::Stream* archiveStream = nullptr;
    platform::Stream* memberStream = nullptr;
    platform::Stream* tempArchiveStream = nullptr;
    std::string outputName;
    std::string backupName;  // empty while there is no backup
    bool archiveInPlace = false;  // the archive's name holds an archive: the backup is a spare
    std::string tempArchiveName;
    std::string copyName;    // the copy phase: the file the new archive is copied into
    std::string readingName;
    std::string writingName;
    bool copyingToArchive = false;
};

extern CommandLineRecord CommandLine;
extern SwitchFlagsRecord SwitchFlags;
extern FileStateRecord FileState;

// The name a file made at the archive's place takes: its spelling, else the DOS form.
const std::string& spelledArchiveName();

// Back to the state at program start (for tests that run several commands in one process).
void resetRecords();
