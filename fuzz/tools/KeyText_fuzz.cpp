// Key recordings, both ways in: the text form and the key file. Whatever the
// text parser accepts must make a file that the strict reader takes back
// unchanged, and whatever the reader accepts must write back the same bytes
// (a stick run's pad byte and the bytes after the three sections aside).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/writers/KeyText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  writers::KeyStreams keys;
  std::string error;
  if (writers::ReadKeyFile(data, size, &keys, &error)) {
    std::vector<uint8_t> bytes = writers::KeyFileImage(keys);
    if (bytes.size() > size) std::abort();
    // The pad byte of a stick run is ignored on reading and written as 0.
    size_t section = 0;
    for (int s = 0; s < writers::kKeyStreamCount; ++s) {
      for (size_t r = 0; s != writers::kKeyButtons && r < keys.streams[s].size(); ++r)
        bytes[section + 4 + r * 4 + 3] = data[section + 4 + r * 4 + 3];
      section += 4 + keys.streams[s].size() * 4;
    }
    for (size_t i = 0; i < bytes.size(); ++i)
      if (bytes[i] != data[i]) std::abort();
    (void)writers::KeyText(keys);
  }
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (writers::ParseKeyText(text, &keys, &error)) {
    const std::vector<uint8_t> bytes = writers::KeyFileImage(keys);
    writers::KeyStreams back;
    if (!writers::ReadKeyFile(bytes.data(), bytes.size(), &back, &error)) std::abort();
    for (int s = 0; s < writers::kKeyStreamCount; ++s)
      if (back.streams[s] != keys.streams[s]) std::abort();
  }
  return 0;
}
