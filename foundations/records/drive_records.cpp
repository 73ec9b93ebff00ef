/*
 * Turns a 16-bit word into text by testing each bit: 5 gives "1010000000000000".
 */
#include "foundations/records/drive_records.h"

namespace zarvik {

std::string WordToBitString(std::uint16_t word) {
    std::string bits(16, '0');
    for (int i = 0; i < 16; ++i)
        if (word & (1u << i)) bits[static_cast<std::size_t>(i)] = '1';
    return bits;
}

}  // namespace zarvik
