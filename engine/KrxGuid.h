// Fresh GUIDs in their text form, for names that must not meet any other:
// temporary indexes, the database components a statement makes.
#pragma once

#include <string>

namespace krx {

// A new random (version 4) GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}",
// upper-case hexadecimal.
std::string KrxNewGuidText();

}  // namespace krx
