#include "engine/crc.h"

#include "engine/engine_io.h"

uint16_t crcTable[256];

void buildCrcTable() {
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t entry = static_cast<uint16_t>(i);
        for (int step = 0; step < 8; ++step) entry = (entry & 1) ? (entry >> 1) ^ 0xA001 : entry >> 1;
        crcTable[i] = entry;
    }
}

uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

void crcBlock(const uint8_t* bytes, std::size_t count) {
    if (count == 0) return;
    tick();
    EngineIo.crc = crcUpdate(EngineIo.crc, bytes, count);
}
