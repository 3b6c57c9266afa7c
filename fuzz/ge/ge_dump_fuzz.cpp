// Frame-dump files from anywhere: parsing must refuse bad ones cleanly.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ge/GeDump.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ge::FrameDump dump;
  std::string error;
  ge::ParseDump(data, size, dump, &error);
  return 0;
}
