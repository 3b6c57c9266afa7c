// A save folder's host file as the disk holds it: the reader must refuse or
// accept it without reading past it, and what it accepts writes back to a
// file it reads the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/SaveData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  savedata::HostFile f;
  if (!savedata::ParseHostFile(data, size, &f)) return 0;
  const std::string text = savedata::FormatHostFile(f);
  savedata::HostFile again;
  if (!savedata::ParseHostFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &again)) std::abort();
  if (savedata::FormatHostFile(again) != text) std::abort();
  return 0;
}
