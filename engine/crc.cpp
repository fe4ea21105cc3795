#include "engine/crc.h"

#include <array>
#include <bit>
#include <cstring>


namespace {

// sliceTable[k][b]: the CRC effect of byte b followed by k zero bytes, so eight bytes can be
// folded in with eight independent look-ups instead of a chain of eight.
constexpr std::array<std::array<uint16_t, 256>, 8> makeSliceTable() {
    std::array<std::array<uint16_t, 256>, 8> t {};
    t[0] = crcTable;
    for (int k = 1; k < 8; ++k)
        for (unsigned b = 0; b < 256; ++b) t[k][b] = static_cast<uint16_t>((t[k - 1][b] >> 8) ^ t[0][t[k - 1][b] & 0xFF]);
    return t;
}

constexpr auto sliceTable = makeSliceTable();

}  // namespace

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, std::size_t count) {
    static_assert(std::endian::native == std::endian::little);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        uint64_t v;
        std::memcpy(&v, bytes + i, sizeof v);
        v ^= crc;
        crc = static_cast<uint16_t>(sliceTable[7][v & 0xFF] ^ sliceTable[6][(v >> 8) & 0xFF] ^
                                    sliceTable[5][(v >> 16) & 0xFF] ^ sliceTable[4][(v >> 24) & 0xFF] ^
                                    sliceTable[3][(v >> 32) & 0xFF] ^ sliceTable[2][(v >> 40) & 0xFF] ^
                                    sliceTable[1][(v >> 48) & 0xFF] ^ sliceTable[0][v >> 56]);
    }
    for (; i < count; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}
