// The program's initial database script, which the engine tests build on.
#pragma once

#include <string>

namespace krx::test {

// The script (UTF-8); empty when the file cannot be read, which fails the
// test that runs it.
std::string ProgramSeedScript();

}  // namespace krx::test
