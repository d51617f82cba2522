// The message of the engine error an action raises, for storage tests.
#pragma once

#include <string>

#include "KrxException.h"

namespace krx::test {

// The message of the EKrxException `action` raises, or "" when none.
template <typename F>
std::string ErrorMessageOf(F&& action) {
  try {
    action();
  } catch (const EKrxException& e) {
    return e.Message();
  }
  return "";
}

}  // namespace krx::test
