/*
 * Copies bytes 0x20 to 0x7E as they are and writes the others in hex, so 0x94 becomes \x94.
 */
#include "tests/support/hex_text.h"

#include <sstream>

namespace testsupport {

std::string hexBytes(const std::string& bytes) {
    std::ostringstream out;
    // Unsigned, so that bytes from 0x80 up do not turn negative in the comparison and the cast.
    for (unsigned char b : bytes) {
        if (b >= 0x20 && b < 0x7F)
            out << b;
        else
            out << "\\x" << std::hex << static_cast<int>(b) << std::dec;
    }
    return out.str();
}

}  // namespace testsupport
