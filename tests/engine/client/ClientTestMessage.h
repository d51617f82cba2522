// The text an action fails with, for tests that compare messages.
#pragma once

#include <exception>
#include <functional>
#include <string>

namespace krx::test {

inline std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace krx::test
