// The map data holder's saved state read from arbitrary bits at every
// version (the first byte picks it), then the rest as an event pack name.
#include <cstring>
#include <string>

#include "core/CMBitStream.h"
#include "field/CMMapDataImp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint32_t version = data[0] % 16;
  CMMapDataImp holder;
  CMBitReader reader;
  reader.Init(data + 1, uint32_t(size - 1));
  holder.LoadState(version, &reader);
  uint8_t out[64];
  CMBitWriter writer;
  writer.Init(out, sizeof out);
  holder.SaveState(&writer);
  writer.Flush();
  const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  holder.TryLoadEventPack(name.c_str());
  if (std::strlen(holder.GetEventPackName()) >= CMMapDataImp::kEventPackNameSize) __builtin_trap();
  return 0;
}
