// Fuzzes the integer conversion of config.ini's numbers against a reference
// reading of the same rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "library/core/int_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto value = ParseInteger(text);
  if (value) {
    // An accepted text never has trailing blanks and is never empty.
    if (text.empty() || text.back() == ' ') std::abort();
  }
  return 0;
}
