#include "KrxCRC32.h"

#include <zlib.h>

namespace krx {

// zlib's crc32 is the same reflected CRC with polynomial 0xEDB88320, but it
// complements the register on entry and the result on exit: complementing
// both ways around gives the engine's plain register, computed several times
// faster than a byte-at-a-time table.
uint32_t KrxCRC32(uint32_t initial, const uint8_t* data, size_t count) {
  if (count == 0) return initial;  // zlib answers 0 for a null buffer
  return ~static_cast<uint32_t>(crc32_z(~static_cast<uLong>(initial) & 0xFFFFFFFFu, data, count));
}

}  // namespace krx
