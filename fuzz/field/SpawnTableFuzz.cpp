// The spawn table reader over arbitrary tables and sizes: the first byte
// picks the phase, the rest is the table, held in a buffer of exactly its
// size so a read past it shows.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "enemies/CTSpawnPoint.h"
#include "field/SpawnTable.h"

namespace {
volatile float g_sink;  // so the reads are not optimised away
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t phase = data[0] & 3;
  const uint32_t tableSize = uint32_t(size - 1);
  auto* table = static_cast<uint8_t*>(std::malloc(tableSize ? tableSize : 1));
  if (tableSize) std::memcpy(table, data + 1, tableSize);
  const int32_t count = field::SpawnRecordCount(tableSize);
  float sum = 0;
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* record = table + field::kSpawnHeaderSize + uint32_t(i) * field::kSpawnRecordSize;
    const field::SpawnRecord r{record};
    sum += r.X() + r.Y() + r.Z() + r.Radius() + r.Yaw() + float(r.ParameterWord() + r.DefeatFlag());
    if (field::SpawnRecordSelected(r, phase)) enemies::CTSpawnPoint{record};
  }
  std::free(table);
  g_sink = sum;
  return 0;
}
