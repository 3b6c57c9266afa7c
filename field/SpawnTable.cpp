/*
 * Turns a map's placement table into the field's spawn points for one phase. LoadEnemySet finds
 * the table in the loaded packages, loads the phase's own pack if the map has one, then walks the
 * records and appends a point for each selected one. Records are read in place, and the points are
 * handed pointers into the table's memory, not copies.
 */
#include "field/SpawnTable.h"

#include <cstdio>
#include <cstring>

#include "enemies/CTSpawnPoint.h"
#include "field/COFieldProcImp.h"
#include "graphics/CMPackage.h"
#include "platform/Power.h"

namespace field {

namespace {

uint32_t Le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The bits are copied, not converted: bytes 00 00 80 3F make 0x3F800000, which is 1.0f.
float LeFloat(const uint8_t* p) {
  const uint32_t u = Le32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

}  // namespace

int32_t SpawnRecordCount(uint32_t size) {
  // Without this test the unsigned subtraction below would wrap for a short table. A trailing
  // partial record is dropped: 112 bytes give (112 - 16) / 48 = 2 records, 111 give 1.
  if (size < kSpawnHeaderSize) return 0;
  const uint32_t n = (size - kSpawnHeaderSize) / kSpawnRecordSize;
  return n > uint32_t(kSpawnRecordMax) ? kSpawnRecordMax : int32_t(n);
}

float SpawnRecord::X() const { return LeFloat(bytes + 0x00); }
float SpawnRecord::Y() const { return LeFloat(bytes + 0x04); }
float SpawnRecord::Z() const { return LeFloat(bytes + 0x08); }
float SpawnRecord::Radius() const { return LeFloat(bytes + 0x0C); }
float SpawnRecord::Yaw() const { return LeFloat(bytes + 0x10); }
uint16_t SpawnRecord::ParameterWord() const { return Le16(bytes + 0x22); }
uint16_t SpawnRecord::DefeatFlag() const { return Le16(bytes + 0x1C); }

bool SpawnRecordSelected(const SpawnRecord& record, int32_t phase) {
  if (!record.InUse()) return false;
  return record.Phase() == phase || record.Kind() == 0xFE;
}

// Bit p set means phase p has a pack: 11 is binary 1011, so phases 0, 1 and 3 but not 2. Map 81
// goes through 57 and gets 1, phase 0 only.
uint8_t PhasePackMask(int32_t map) {
  switch (PhasePackMap(map)) {
    case 0:
    case 1:
    case 2:
    case 5:
    case 8:
    case 9:
    case 20:
    case 24:
      return 15;
    case 4:
      return 11;
    case 3:
    case 7:
    case 13:
    case 14:
    case 15:
    case 21:
    case 27:
    case 30:
    case 31:
    case 37:
    case 39:
    case 52:
    case 53:
    case 54:
    case 55:
    case 58:
      return 3;
    case 25:
    case 29:
    case 34:
    case 56:
    case 57:
    case 59:
    case 60:
    case 61:
    case 70:
      return 1;
    default:
      return 0;
  }
}

int32_t PhasePackMap(int32_t map) { return map == 81 ? 57 : map; }

}  // namespace field

void COFieldProcImp::LoadEnemySet(int32_t phase) {
  using namespace field;
  char name[16];
  std::snprintf(name, sizeof name, "est%03d.bin", int(mapNo & 0xFFFF));
  CMPackageEntry* table = nullptr;
  // The slots are searched in order and the first match wins; the package chain is only the
  // fallback.
  for (int i = 0; i < kPackageSlots && !table; ++i)
    if (packageSlots[i]) table = CMPackage::FindEntryInChain(packageSlots[i], name);
  if (!table && packageChain) table = CMPackage::FindEntryInChain(packageChain, name);
  NoteLookup(name, table != nullptr, false);  // maps without enemies have none
  // The range test comes before the shift, which would be undefined for a negative phase. The pack
  // is loaded even when no table was found.
  if (phase >= 0 && phase < 4 && (PhasePackMask(mapNo) >> phase & 1)) {
    char path[40];
    std::snprintf(path, sizeof path, "mapdata/epc%03d-%d.lzs", int(PhasePackMap(mapNo)), int(phase));
    power::Lock();  // no suspend in the middle of the read
    LoadPackageWithTextures(path, packageChain, 0);
    power::Unlock();
  }
  if (!table || !table->data) return;
  auto* bytes = static_cast<uint8_t*>(table->data.get());
  const int32_t count = SpawnRecordCount(table->size);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t* record = bytes + kSpawnHeaderSize + uint32_t(i) * kSpawnRecordSize;
    if (SpawnRecordSelected(SpawnRecord{record}, phase)) spawnList->Append(new enemies::CTSpawnPoint(record));
  }
}
