/*
 * Builds version-4 GUID text from two 64-bit draws of a per-thread Mersenne Twister, seeded once
 * per thread.
 */
#include "KrxGuid.h"

#include <cstdint>
#include <cstdio>
#include <random>

namespace krx {

std::string KrxNewGuidText() {
  static thread_local std::mt19937_64 rng(std::random_device{}());
  uint64_t a = rng(), b = rng();
  char text[64];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>((a & 0x0FFF) | 0x4000),
                static_cast<unsigned>(((b >> 48) & 0x3FFF) | 0x8000),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  return text;
}

}  // namespace krx
