#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "KrxCRC32.h"

namespace krx {
namespace {

// The register bit by bit, as the file format defines it: reflected,
// polynomial 0xEDB88320, no complement on entry or exit.
uint32_t BitwiseCRC(uint32_t crc, const uint8_t* data, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return crc;
}

TEST(CRCTest, RegisterStartsAtZeroWithoutFinalComplement) {
  const uint8_t abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(KrxCRC32(0, abc, 3), 0xCA6598D0u);
  std::vector<uint8_t> zeros(256, 0);
  EXPECT_EQ(KrxCRC32(0, zeros.data(), zeros.size()), 0u);
  EXPECT_EQ(KrxCRC32(0, nullptr, 0), 0u);
  EXPECT_EQ(KrxCRC32(0x12345678u, nullptr, 0), 0x12345678u);
  // The register carries over: two halves give the checksum of the whole.
  uint32_t first = KrxCRC32(0, abc, 1);
  EXPECT_EQ(KrxCRC32(first, abc + 1, 2), 0xCA6598D0u);
}

TEST(CRCTest, EqualsTheBitwiseRegisterForAnyLengthAlignmentAndStart) {
  std::mt19937 rng(20240301u);
  std::vector<uint8_t> bytes(4096 + 64);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  const size_t kLengths[] = {1, 2, 3, 7, 8, 15, 16, 31, 33, 63, 255, 1000, 4056, 4096};
  const uint32_t kStarts[] = {0u, 1u, 0xFFFFFFFFu, 0xCA6598D0u, 0x80000000u};
  for (size_t length : kLengths) {
    for (size_t offset : {0, 1, 3, 5}) {
      for (uint32_t start : kStarts) {
        const uint8_t* data = bytes.data() + offset;
        EXPECT_EQ(KrxCRC32(start, data, length), BitwiseCRC(start, data, length))
            << "length " << length << " offset " << offset << " start " << start;
      }
    }
  }
}

}  // namespace
}  // namespace krx
