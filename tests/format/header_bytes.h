// Member headers as an archive holds them, for the format tests' hand-made archives.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testformat {

using Bytes = std::vector<uint8_t>;

// Header bytes as an archive holds them; withCrc false gives the older form without CRC.
inline Bytes headerBytes(const std::string& name, const char* method, uint32_t packed, uint32_t original,
                         uint16_t crc = 0, bool withCrc = true, int checksumDelta = 0) {
    Bytes body(method, method + 5);
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) body.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    put(packed, 4);
    put(original, 4);
    put(0x6474, 2);  // 12:35:40
    put(0x12EF, 2);  // 1989-07-15
    put(0x20, 2);
    body.push_back(static_cast<uint8_t>(name.size()));
    body.insert(body.end(), name.begin(), name.end());
    if (withCrc) put(crc, 2);
    unsigned sum = 0;
    for (uint8_t b : body) sum += b;
    body.insert(body.begin(), {static_cast<uint8_t>(body.size()), static_cast<uint8_t>(sum + checksumDelta)});
    return body;
}

inline Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace testformat
