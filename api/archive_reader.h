// An archive opened for reading: its file, and every member header found by the walk that
// the reading commands take, kept with where each stands. Read-only once opened, so that
// any number of threads may read it at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "format/archive_walk.h"
#include "format/member_header.h"
#include "platform/file.h"

struct MemberEntry {
    MemberHeader header;
    int64_t headerOffset = 0;
    int64_t dataOffset = 0;
    std::string name;  // the stored name as UTF-8 with "/" separators
};

class ArchiveReader {
public:
    // Takes over handle (an open regular file or not), which the reader closes. path names
    // the archive in errors ("" for one opened by descriptor). Throws ApiError.
    ArchiveReader(platform::Handle handle, std::string path, bool salvage);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    platform::Handle handle() const { return handle_; }
    const std::string& path() const { return path_; }
    const std::vector<MemberEntry>& members() const { return members_; }
    // ZRV_OK, or the code and offset of the first damage the walk met.
    int damageCode() const { return damageCode_; }
    int64_t damageOffset() const { return damageOffset_; }

private:
    void walkHeaders(bool salvage);

    platform::Handle handle_;
    const std::string path_;
    std::vector<MemberEntry> members_;
    int damageCode_ = 0;
    int64_t damageOffset_ = -1;
};

// A stored name (CP866, "\" separators) as UTF-8 with "/".
std::string utf8NameOf(std::string_view storedName);
