// Fuzz target for the SQL lexer and parser: any byte string is SQL text in
// the national code page. Whatever the text, parsing either succeeds or
// raises the engine's own exception; a crash, a hang, a sanitizer report or
// any other exception is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "KrxException.h"
#include "KrxProcessor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  krx::TKrxSQLProcessor processor(nullptr);
  processor.SetSQL(std::string(reinterpret_cast<const char*>(data), size));
  try {
    processor.Parse();
    // A second parse of the same text frees the first run's statements and
    // must give the same outcome.
    processor.Parse();
  } catch (const krx::EKrxException&) {
    // A parse error is the expected answer to most inputs.
  }
  return 0;
}
