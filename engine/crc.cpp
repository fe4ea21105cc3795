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

uint16_t crcBySlices(uint16_t crc, const uint8_t* bytes, std::size_t count) {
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))

// Sixteen bytes at a time with the processor's carry-less multiply. Read as polynomials with
// the first bit as the highest power, the message is A x^128 + B for the bytes A before the last
// 16 and those 16, B; and A x^128 = high(A) x^192 + low(A) x^128, where high(A) is A's first 8
// bytes. Replacing x^192 and x^128 by their remainders (16-bit polynomials) leaves a 16-byte
// value with the same CRC, onto which the next 16 bytes fold the same way. The table takes
// the last 16 bytes.
using Lanes = long long __attribute__((vector_size(16)));

// In the reflected form (bit j of a 64-bit factor standing for x^(63 - j)) a product comes
// out one power high in its 128 bits, so each factor is the remainder of one power less.
constexpr uint64_t foldFactor(int power) { return uint64_t{crcPowerRemainder(power - 1)} << 48; }

__attribute__((target("pclmul,sse2"))) uint16_t crcByFolding(uint16_t crc, const uint8_t* bytes, std::size_t count) {
    const Lanes factors = {static_cast<long long>(foldFactor(192)), static_cast<long long>(foldFactor(128))};
    Lanes state;
    std::memcpy(&state, bytes, sizeof state);
    state[0] ^= crc;  // the CRC so far joins the message's first bits
    std::size_t i = sizeof state;
    for (; i + sizeof state <= count; i += sizeof state) {
        Lanes next;
        std::memcpy(&next, bytes + i, sizeof next);
        state = __builtin_ia32_pclmulqdq128(state, factors, 0x00) ^ __builtin_ia32_pclmulqdq128(state, factors, 0x11) ^ next;
    }
    uint8_t folded[sizeof state];
    std::memcpy(folded, &state, sizeof folded);
    return crcBySlices(crcBySlices(0, folded, sizeof folded), bytes + i, count - i);
}

bool canFold() {
    static const bool can = __builtin_cpu_supports("pclmul");
    return can;
}

#else

uint16_t crcByFolding(uint16_t crc, const uint8_t* bytes, std::size_t count) { return crcBySlices(crc, bytes, count); }
bool canFold() { return false; }

#endif

}  // namespace

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, std::size_t count) {
    if (count >= 64 && canFold()) return crcByFolding(crc, bytes, count);
    return crcBySlices(crc, bytes, count);
}
