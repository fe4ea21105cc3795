// CRC-16/ARC (reflected polynomial 0xA001, start 0, no final inversion) of member data.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The byte-at-a-time table, built by the compiler: entry b is the CRC of the one byte b.
constexpr std::array<uint16_t, 256> buildCrcTable() {
    std::array<uint16_t, 256> table {};
    for (unsigned b = 0; b < 256; ++b) {
        uint16_t entry = static_cast<uint16_t>(b);
        for (int step = 0; step < 8; ++step) entry = (entry & 1) ? (entry >> 1) ^ 0xA001 : entry >> 1;
        table[b] = entry;
    }
    return table;
}

inline constexpr std::array<uint16_t, 256> crcTable = buildCrcTable();

// x to the power n modulo the CRC's polynomial, in the CRC's own reflected form (bit j stands
// for x to the power 15 - j): the CRC of a 1 bit followed by n - 16 zero bits.
constexpr uint16_t crcPowerRemainder(int n) {
    uint16_t r = 0x8000;  // x^0
    for (int i = 0; i < n; ++i) r = (r & 1) ? (r >> 1) ^ 0xA001 : r >> 1;
    return r;
}

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, std::size_t count);
