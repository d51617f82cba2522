#include "SeedScript.h"

#include <fstream>
#include <sstream>

namespace krx::test {

// The build names the script by its absolute path (KRX_SEED_SCRIPT), so the
// tests find it from whatever directory they run in.
std::string ProgramSeedScript() {
  std::ifstream in(KRX_SEED_SCRIPT, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace krx::test
