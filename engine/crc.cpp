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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && !defined(ZRV_PORTABLE)

// Sixteen bytes at a time with the processor's carry-less multiply. Read as polynomials with
// the first bit as the highest power, the message is A x^128 + B for the bytes A before the last
// 16 and those 16, B; and A x^128 = high(A) x^192 + low(A) x^128, where high(A) is A's first 8
// bytes. Replacing x^192 and x^128 by their remainders (16-bit polynomials) leaves a 16-byte
// value with the same CRC, onto which the next 16 bytes fold the same way. The table takes
// the last 16 bytes.
// One fold waits for the one before, so four states take turns over 64 bytes at a time, each
// folded 64 bytes on (x^576 and x^512); then the four are folded into one 16 bytes at a time.
using Lanes = long long __attribute__((vector_size(16)));

// In the reflected form (bit j of a 64-bit factor standing for x^(63 - j)) a product comes
// out one power high in its 128 bits, so each factor is the remainder of one power less.
constexpr uint64_t foldFactor(int power) { return uint64_t{crcPowerRemainder(power - 1)} << 48; }

// The factors that move a 16-byte state on by `bytes` bytes.
constexpr Lanes foldFactors(int bytes) {
    return Lanes{static_cast<long long>(foldFactor(8 * bytes + 64)), static_cast<long long>(foldFactor(8 * bytes))};
}

__attribute__((target("pclmul,sse2"))) inline Lanes fold(Lanes state, Lanes factors, const uint8_t* next) {
    Lanes bytes;
    std::memcpy(&bytes, next, sizeof bytes);
    return __builtin_ia32_pclmulqdq128(state, factors, 0x00) ^ __builtin_ia32_pclmulqdq128(state, factors, 0x11) ^ bytes;
}

// count >= 64.
__attribute__((target("pclmul,sse2"))) uint16_t crcByFolding(uint16_t crc, const uint8_t* bytes, std::size_t count) {
    constexpr std::size_t lane = sizeof(Lanes);
    constexpr Lanes byOne = foldFactors(lane), byFour = foldFactors(4 * lane);
    Lanes state[4];
    std::memcpy(state, bytes, sizeof state);
    state[0][0] ^= crc;  // the CRC so far joins the message's first bits
    std::size_t i = sizeof state;
    for (; i + sizeof state <= count; i += sizeof state)
        for (int k = 0; k < 4; ++k) state[k] = fold(state[k], byFour, bytes + i + k * lane);
    uint8_t joined[3 * lane];
    std::memcpy(joined, &state[1], sizeof joined);
    Lanes one = state[0];
    for (std::size_t k = 0; k < sizeof joined; k += lane) one = fold(one, byOne, joined + k);
    for (; i + lane <= count; i += lane) one = fold(one, byOne, bytes + i);
    uint8_t folded[lane];
    std::memcpy(folded, &one, sizeof folded);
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
