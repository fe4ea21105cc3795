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

// The update's own backup and temporary archive, never taken as files to add.
bool isTemporaryOfUpdate(std::string_view name);

// The files of every pattern of the PatternTable; sets each pattern's match count.
CollectionRecord collectFiles();

// The order of two files, or of a file and a member: bare names first, then the shorter
// stored name, then the stored names.
int compareCollected(std::string_view bareA, std::string_view bareB, std::string_view storedA,
                     std::string_view storedB);
