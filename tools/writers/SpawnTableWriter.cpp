#include "tools/writers/SpawnTableWriter.h"

#include <cstring>

namespace writers {

namespace {

void Put16(uint8_t* p, uint16_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}
void PutFloat(uint8_t* p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(u >> (8 * i));
}

}  // namespace

std::vector<uint8_t> WriteSpawnRecord(const SpawnPlacementRecord& r) {
  std::vector<uint8_t> out(48, 0);
  uint8_t* p = out.data();
  PutFloat(p + 0x00, r.x);
  PutFloat(p + 0x04, r.y);
  PutFloat(p + 0x08, r.z);
  PutFloat(p + 0x0C, r.radius);
  PutFloat(p + 0x10, r.yaw);
  Put16(p + 0x14, uint16_t(r.lifetime));
  p[0x16] = r.spawnLimit;
  p[0x17] = r.phase;
  p[0x18] = r.flags;
  p[0x19] = r.respawnDelay;
  p[0x1A] = r.liveLimit;
  Put16(p + 0x1C, r.defeatFlag);
  Put16(p + 0x1E, r.onceWord);
  p[0x20] = r.kind;
  p[0x21] = r.parameterNibble;
  Put16(p + 0x22, r.parameterWord);
  PutFloat(p + 0x24, r.yawOffset);
  Put16(p + 0x28, r.secondWord);
  Put16(p + 0x2A, r.rangeWord);
  Put16(p + 0x2C, r.gateFlag);
  p[0x2E] = r.variant;
  p[0x2F] = r.levelByte;
  return out;
}

std::vector<uint8_t> WriteSpawnTable(const std::vector<SpawnPlacementRecord>& records) {
  std::vector<uint8_t> out(16 + 48 * 128, 0);
  for (size_t i = 0; i < records.size() && i < 128; ++i) {
    const std::vector<uint8_t> r = WriteSpawnRecord(records[i]);
    std::memcpy(out.data() + 16 + 48 * i, r.data(), 48);
  }
  return out;
}

}  // namespace writers
