// The save name the player chose, as the save-data dialog hands it back: only
// "0" to "4" give a slot, and the parse reads no byte past the field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "rules/CMSaveMngImp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 64) return 0;
  std::vector<char> name(data, data + size);  // exactly the field, no terminator
  const int32_t slot = ParseChosenSaveName(name.data(), name.size());
  if (slot < -1 || slot > 4) std::abort();
  if (slot >= 0 && (size < 1 || name[0] != '0' + slot)) std::abort();
  char out[16];
  const size_t n = CopyUtf8Cut(out, sizeof out, name.data(), name.size());
  if (n >= sizeof out || out[n] != '\0') std::abort();
  return 0;
}
