// File collection from disk: the files that commands a, u and m add, found by the command
// line's patterns and kept in one list sorted in member order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/names.h"
#include "core/records.h"
#include "platform/file.h"
#include "platform/helper_files.h"

// One file to be added. Three names come from one text: the full path (to open it), the
// stored name (from storedOffset: the member name) and the bare name (from nameOffset).
struct CollectedFile {
    std::string path;
    std::size_t nameOffset = 0;
    std::size_t storedOffset = 0;
    platform::DosStamp stamp;  // the file as the directory search found it
    uint64_t size = 0;
    bool leftOut = false;  // set by the update when the header cannot hold the file
    platform::FileFacts opened;  // the file as the update opened it

    std::string_view fullPath() const { return path; }
    std::string_view storedName() const { return std::string_view(path).substr(storedOffset); }
    std::string_view bareName() const { return std::string_view(path).substr(nameOffset); }
};

// The collected files in compareCollected order, no two comparing equal, and the number of
// files found over all patterns (also those left out of the list).
struct CollectionRecord {
    std::vector<CollectedFile> files;
    uint32_t collectedTotal = 0;
};
extern CollectionRecord Collection;

// The update's own backup and temporary archive, never taken as files to add.
bool isTemporaryOfUpdate(std::string_view name);

// Fills Collection from every pattern of the PatternTable and sets each pattern's match count.
void collectFiles();
// Forgets the list (the end of the command).
void releaseCollected();

// The order of two files, or of a file and a member: bare names first, then the shorter
// stored name, then the stored names.
int compareCollected(std::string_view bareA, std::string_view bareB, std::string_view storedA,
                     std::string_view storedB);

// The searches behind collectFiles; path is the search path (changed on the way), storedStart
// where stored names begin in it, pattern the entry whose name part the files found are
// matched with, or nullptr. Each returns the number of files found.
uint32_t searchFlat(std::string& path, std::size_t storedStart);
uint32_t searchTree(std::string& path, std::size_t storedStart, const PatternEntry* pattern);
// Adds one found file under directoryPath, with its time stamp and size, unless it is a temporary file of an update or is
// already in the list; two different files for one stored name are a fatal error. A stored
// name with its directories leaves out its path up to the last ".." component, with a notice.
void insertCollected(const std::string& directoryPath, std::size_t storedStart, const FoundEntry& found);
