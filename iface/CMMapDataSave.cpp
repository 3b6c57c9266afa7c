// The holder's saved layout and the bound holder.
#include "iface/CMMapDataSave.h"

#include "core/CMBitStream.h"

namespace {
CMMapDataSave* g_holder = nullptr;
}  // namespace

// Version 5 gives 96, version 6 gives 96 + 96 = 192 and version 9 gives 218. The steps must match
// what ReadMapDataFields consumes.
uint32_t MapDataSaveBits(uint32_t version) {
  uint32_t bits = 96;
  if (version >= 6) bits += 96;
  if (version >= 9) bits += 26;
  return bits;
}

// Takes no version and writes all 218 bits, so the result reads back whole only as version 9 or
// later.
void WriteMapDataFields(CMBitWriter* w, const CMMapDataSaveFields& f) {
  for (float v : f.player) w->WriteFloat(v);
  for (float v : f.companion) w->WriteFloat(v);
  w->WriteBits(f.mapNo, 8);
  w->WriteBits(f.entryNo, 8);
  w->WriteBits(f.spare, 8);
  w->WriteBits(f.phase, 2);
}

// Fields that the version lacks keep whatever the caller had in f.
void ReadMapDataFields(uint32_t version, CMBitReader* r, CMMapDataSaveFields* f) {
  for (float& v : f->player) v = r->ReadFloat();
  if (version >= 6)
    for (float& v : f->companion) v = r->ReadFloat();
  if (version >= 9) {
    f->mapNo = static_cast<uint8_t>(r->ReadBits(8));
    f->entryNo = static_cast<uint8_t>(r->ReadBits(8));
    f->spare = static_cast<uint8_t>(r->ReadBits(8));
    f->phase = static_cast<uint8_t>(r->ReadBits(2));
  }
}

void BindMapDataSave(CMMapDataSave* holder) { g_holder = holder; }
CMMapDataSave* GetMapDataSave() { return g_holder; }
