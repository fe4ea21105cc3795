/*
 * Builds an archive's listing as JSON text in three kinds of piece: a head that opens the object
 * and its member array, an object for a member, and a tail that closes both. The functions return
 * strings and keep no state, so the caller must ask for the pieces in that order and say which
 * member is first.
 */
#include "ops/list_json.h"

#include <algorithm>

#include "core/messages.h"
#include "platform/codepage.h"

namespace {

// CP866 bytes as a JSON string: UTF-8 text, with quotes, backslashes and control characters
// escaped.
std::string jsonText(std::string_view cp866) {
    std::string out = "\"";
    for (const char c : platform::cp866ToUtf8(cp866)) {
        // Unsigned, since a plain char may be signed, and UTF-8 bytes above 0x7F would then
        // compare below 0x20 and be escaped.
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\')
            out += {'\\', c};
        else if (b < 0x20 || b == 0x7F)
            out += textf("\\u%04x", b);
        else
            out += c;
    }
    return out + "\"";
}

std::string hexBytes(std::string_view bytes) {
    std::string out;
    // The cast prevents sign extension: byte 0x80 gives 80, not ffffff80.
    for (const char c : bytes) out += textf("%02x", static_cast<unsigned char>(c));
    return out;
}

// The stored name's bytes as they stand, within the header's own bytes.
std::string_view storedNameBytes(const MemberHeader& header) {
    // A header that ends at or before the name's offset leaves no room; without the test the
    // unsigned subtraction would wrap.
    const std::size_t room = header.length() > headerField::name ? header.length() - headerField::name : 0;
    const std::size_t n = std::min<std::size_t>(header.nameLength(), room);
    return {reinterpret_cast<const char*>(header.bytes + headerField::name), n};
}

// The DOS time stamp as stored, local time, ISO 8601 with its four-digit year.
std::string isoTime(const MemberHeader& header) {
    // Date 0x5A21 with time 0x6000 gives 2025-01-01T12:00:00; seconds are stored halved.
    const uint16_t date = header.date(), time = header.time();
    return textf("%04d-%02d-%02dT%02d:%02d:%02d", ((date >> 9) & 0x7F) + 1980, (date >> 5) & 0x0F, date & 0x1F,
                 (time >> 11) & 0x1F, (time >> 5) & 0x3F, (time & 0x1F) * 2);
}

}  // namespace

std::string jsonListingHead(std::string_view archiveName) {
    return "{\"archive\": " + jsonText(archiveName) + ", \"members\": [";
}

std::string jsonMember(const MemberHeader& header, int64_t offset, bool first) {
    const std::string crc = header.hasCrc() ? textf("\"%04X\"", header.crc()) : "null";
    // The separator goes before the object, so no comma is left standing before the tail.
    return std::string(first ? "\n" : ",\n") + "{\"name\": " + jsonText(storedNameOf(header)) +
           ", \"name_hex\": \"" + hexBytes(storedNameBytes(header)) + "\"" +
           textf(", \"original_size\": %lu, \"packed_size\": %lu",
                 static_cast<unsigned long>(header.originalSize()), static_cast<unsigned long>(header.packedSize())) +
           ", \"method\": " + jsonText(header.method()) + ", \"crc\": " + crc + ", \"time\": \"" + isoTime(header) +
           "\"" + textf(", \"attributes\": %u, \"header_offset\": %lld, \"header_size\": %zu}", header.attributes(),
                        static_cast<long long>(offset), header.length());
}

std::string jsonListingEnd() { return "\n]}\n"; }
