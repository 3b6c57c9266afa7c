// The saved event variables: LoadState with the first byte as the save
// version and the rest as the bit stream, of any length; then a save.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/CMBitStream.h"
#include "flow/CMEventMng.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  if (!CMEventMng::Exists()) CMEventMng::CreateFromText(nullptr, 0);
  CMEventMng* mng = GetEventMng();
  // An exact copy, so reading one byte past the stream is caught.
  std::vector<uint8_t> stream(data + 1, data + size);
  CMBitReader reader;
  reader.Init(stream.data(), static_cast<uint32_t>(stream.size()));
  mng->LoadState(data[0], &reader);
  if (reader.BytesLoaded() > stream.size()) std::abort();
  std::vector<uint8_t> out(kEventVariableBytes);
  CMBitWriter writer;
  writer.Init(out.data(), kEventVariableBytes);
  mng->SaveState(&writer);
  if (writer.Flush() != kEventVariableBytes || writer.Overrun()) std::abort();
  return 0;
}
