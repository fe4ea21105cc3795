// The program-wide records that every layer reads: the command line, the switches and the
// file state that the fatal-error clean-up works on. Each is one global instance.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/stream.h"

// One file pattern of the command line.
struct PatternEntry {
    std::string directory;  // empty, or ending in a backslash or a colon
    char pattern[12] = {};  // 8.3 in 11 blank-padded characters, "?" wildcards, terminated
    uint16_t matchCount = 0;
};

inline constexpr int maxPatterns = 64;

struct CommandLineRecord {
    char commandLetter = 0;  // E X T D L V A U M F P S; X becomes E at dispatch
    bool updatingCommand = false;
    char switchChar = '-';
    std::string archiveName;
    std::optional<std::string> homeDirectory;  // absent acts as "" wherever it is a prefix
    std::array<PatternEntry, maxPatterns> PatternTable;
    int patternCount = -1;  // -1 until the archive name has been seen
    int exitStatus = 0;
    uint8_t testOnly = 0;
    bool savedBreakState = false;
};

struct SwitchFlagsRecord {
    uint8_t flagR = 0, flagP = 0, flagX = 0, flagM = 0, flagA = 0;
    uint8_t flagC = 0, flagV = 0, flagW = 0, flagN = 0, flagT = 0;
    std::string viewerName = "less";
    std::string WorkDirectory;
    std::string sfxKeyword;
};

// Streams and names that an interrupted command may leave half done. A stream field is "set"
// while it points at a stream, even after that stream has been closed, until it is cleared.
struct FileStateRecord {
    platform::Stream* archiveStream = nullptr;
    platform::Stream* memberStream = nullptr;
    platform::Stream* tempArchiveStream = nullptr;
    std::string outputName;
    std::string backupName;
    std::string tempArchiveName;
    std::string readingName;
    std::string writingName;
    bool copyingToArchive = false;
};

extern CommandLineRecord CommandLine;
extern SwitchFlagsRecord SwitchFlags;
extern FileStateRecord FileState;

// Back to the state at program start (for tests that run several commands in one process).
void resetRecords();
