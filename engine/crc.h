// CRC-16/ARC (reflected polynomial 0xA001, start 0, no final inversion) of member data.
#pragma once

#include <cstddef>
#include <cstdint>

extern uint16_t crcTable[256];

void buildCrcTable();
uint16_t crcUpdate(uint16_t crc, const uint8_t* bytes, std::size_t count);
// One tick, then the bytes added to EngineIo.crc; nothing at all for count 0.
void crcBlock(const uint8_t* bytes, std::size_t count);
