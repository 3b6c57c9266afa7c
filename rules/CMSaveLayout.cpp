// The save file's layout, walked field by field for each version.
#include "rules/CMSaveLayout.h"

#include <cstring>

#include "core/CMBitStream.h"

namespace {

// Reads and writes the two streams of a save field by field, with the version deciding which
// fields exist and where they stand. DecodeSaveFile collects them in a local SaveFileContents and
// hands it out only when every check has passed; EncodeSaveFile writes the same order back. The
// streams carry no tags or lengths, so a change of a field's width or place has to be made on both
// sides. The settings take 102 bits, so the fields behind them need not start on a byte boundary.
void ReadSettings(CMBitReader* a, SavedSettings* s) {
  s->optionA = static_cast<uint8_t>(a->ReadBits(1));
  s->optionB = static_cast<uint8_t>(a->ReadBits(1));
  s->optionC = static_cast<uint8_t>(a->ReadBits(1));
  s->optionD = static_cast<uint8_t>(a->ReadBits(1));
  s->optionE = static_cast<uint8_t>(a->ReadBits(2));
  s->seVol = a->ReadFloat();
  s->musicVol = a->ReadFloat();
  s->voiceVol = a->ReadFloat();
}

void WriteSettings(CMBitWriter* a, const SavedSettings& s) {
  a->WriteBits(s.optionA, 1);
  a->WriteBits(s.optionB, 1);
  a->WriteBits(s.optionC, 1);
  a->WriteBits(s.optionD, 1);
  a->WriteBits(s.optionE, 2);
  a->WriteFloat(s.seVol);
  a->WriteFloat(s.musicVol);
  a->WriteFloat(s.voiceVol);
}

// Versions below 7 lack the last 512 bytes: 120 + 256 = 376 instead of 888.
uint32_t EventBytes(uint32_t version) { return version >= 7 ? kSavedEventBytes : 376; }

}  // namespace

void ReadSavedHeader(CMBitReader* a, SavedHeader* h) {
  *h = SavedHeader{};
  h->version = a->ReadBits(8);
  // The version comes first because it decides the rest: version 6 has an 8-bit header, 7 to 10
  // have 17 bits and 11 has 25.
  if (h->version >= 7) {
    h->cleared = static_cast<uint8_t>(a->ReadBits(1));
    h->clearCount = static_cast<uint8_t>(a->ReadBits(8));
  }
  if (h->version >= 11) h->areaId = static_cast<uint8_t>(a->ReadBits(8));
}

void WriteSavedHeader(CMBitWriter* a, const SavedHeader& h) {
  a->WriteBits(h.version, 8);
  if (h.version >= 7) {
    a->WriteBits(h.cleared, 1);
    a->WriteBits(h.clearCount, 8);
  }
  if (h.version >= 11) a->WriteBits(h.areaId, 8);
}

bool DecodeSaveFile(const uint8_t* data, uint32_t size, SaveFileContents* out, std::string* reason) {
  auto fail = [&](const char* why) {
    if (reason) *reason = why;
    return false;
  };
  // A larger buffer is accepted, but only its first 2816 bytes are looked at.
  if (!data || size < kSaveDataSize) return fail("shorter than 2816 bytes");
  CMBitReader a;
  CMBitReader b;
  a.Init(data + kStreamAStart, kStreamASize);
  b.Init(data + kStreamBStart, kStreamBSize);
  SaveFileContents c;
  ReadSavedHeader(&a, &c.header);
  const uint32_t v = c.header.version;
  if (v < kOldestSaveVersion || v > kSaveVersion) return fail("version outside 6..11");
  // From version 10 the settings stand before the position; in 8 and 9 they follow the event
  // variables, and in 6 and 7 they are absent and stay 0.
  if (v >= 10) ReadSettings(&a, &c.settings);
  c.eventEntry = static_cast<uint8_t>(a.ReadBits(8));
  c.areaId = static_cast<uint8_t>(a.ReadBits(8));
  c.mapNo = static_cast<uint8_t>(a.ReadBits(8));
  ReadMapDataFields(v, &a, &c.holder);
  a.ReadBytes(c.eventVariables, EventBytes(v));
  if (v >= 8 && v < 10) ReadSettings(&a, &c.settings);
  const uint32_t markerA = a.ReadBits(8);
  // Asked before the marker is compared, so a stream that ran out is reported as short and not as
  // having a wrong marker.
  if (a.Overrun()) return fail("stream A ends early");
  if (markerA != kStreamEndMarker) return fail("stream A end marker is not 0x55");
  b.ReadBytes(c.block, kSaveBlockSize);
  const uint32_t markerB = b.ReadBits(8);
  if (b.Overrun()) return fail("stream B ends early");
  if (markerB != kStreamEndMarker) return fail("stream B end marker is not 0x55");
  // Reached only by a whole file, so a failure leaves out untouched. A null out makes this a pure
  // check.
  if (out) std::memcpy(static_cast<void*>(out), &c, sizeof c);
  return true;
}

bool EncodeSaveFile(const SaveFileContents& c, uint8_t* data) {
  const uint32_t v = c.header.version;
  if (v < kOldestSaveVersion || v > kSaveVersion) return false;
  CMBitWriter a;
  CMBitWriter b;
  // The caller's buffer must hold all 2816 bytes; its size is not passed and cannot be tested
  // here.
  a.Init(data + kStreamAStart, kStreamASize);
  b.Init(data + kStreamBStart, kStreamBSize);
  WriteSavedHeader(&a, c.header);
  if (v >= 10) WriteSettings(&a, c.settings);
  a.WriteBits(c.eventEntry, 8);
  a.WriteBits(c.areaId, 8);
  a.WriteBits(c.mapNo, 8);
  // The holder of an old version wrote fewer fields.
  for (float f : c.holder.player) a.WriteFloat(f);
  if (v >= 6)
    for (float f : c.holder.companion) a.WriteFloat(f);
  if (v >= 9) {
    a.WriteBits(c.holder.mapNo, 8);
    a.WriteBits(c.holder.entryNo, 8);
    a.WriteBits(c.holder.spare, 8);
    a.WriteBits(c.holder.phase, 2);
  }
  a.WriteBytes(c.eventVariables, EventBytes(v));
  if (v >= 8 && v < 10) WriteSettings(&a, c.settings);
  a.WriteBits(kStreamEndMarker, 8);
  a.Flush();
  b.WriteBytes(c.block, kSaveBlockSize);
  b.WriteBits(kStreamEndMarker, 8);
  b.Flush();
  // The writers work on data directly, so after false its contents are not to be used as a save.
  return !a.Overrun() && !b.Overrun();
}
