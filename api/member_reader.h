// One member's original bytes, read in pieces by one thread: a stored member straight from the
// archive by offset, a packed one decoded whole by a coder of its own when the reader is made.
// The CRC is judged once the last byte is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "api/archive_reader.h"
#include "platform/stream.h"

class MemberReader {
public:
    // Testing, a packed member's bytes are decoded and checked but kept nowhere. Throws
    // ApiError (an unknown method, a failed read, no memory or scratch file).
    MemberReader(const ArchiveReader& archive, const MemberEntry& member, bool testing = false);
    ~MemberReader();
    MemberReader(const MemberReader&) = delete;
    MemberReader& operator=(const MemberReader&) = delete;

    // Up to count bytes into destination, 0 at the end. The read that reaches the end throws
    // ApiError when the member is cut short or fails its CRC (its bytes are in destination
    // nevertheless), and so does every read after it.
    std::size_t read(uint8_t* destination, std::size_t count);
    // Reads to the end, keeping nothing: throws as read does.
    void readToEnd();

private:
    void decode(bool testing);
    std::size_t readBytes(uint8_t* destination, std::size_t count);
    void judgeEnd();

    const ArchiveReader& archive_;
    const MemberEntry& member_;
    const bool stored_;
    uint32_t available_ = 0;  // the bytes there are to give: the original size or fewer
    uint32_t given_ = 0;
    uint16_t crc_ = 0;        // of the bytes given (stored), or of all decoded (packed)
    bool cutShort_ = false;
    bool ended_ = false;
    std::vector<uint8_t> decoded_;  // a packed member's bytes within the memory bound
    platform::Stream scratch_;      // or else the scratch file that holds them
};
