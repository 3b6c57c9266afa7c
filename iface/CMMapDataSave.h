// The map data holder's part of a save image, as the save code reaches it:
// the saved player and companion positions and the field position. The field
// binds the holder of the running game (the field's, while one exists).
#pragma once

#include <cstdint>

class CMBitReader;
class CMBitWriter;

// The holder's saved fields, in the order they are written.
struct CMMapDataSaveFields {
  float player[3] = {0, 0, 0};
  float companion[3] = {0, 0, 0};
  uint8_t mapNo = 0;
  uint8_t entryNo = 0;
  uint8_t spare = 0;
  uint8_t phase = 0;  // 2 bits
};

// The layout: the player position always (3 x 32-bit floats), the companion
// position from version 6, map number, entry number and spare value (8 bits
// each) and the phase (2 bits) from version 9. Bits read for a version.
uint32_t MapDataSaveBits(uint32_t version);
void WriteMapDataFields(CMBitWriter* writer, const CMMapDataSaveFields& f);
void ReadMapDataFields(uint32_t version, CMBitReader* reader, CMMapDataSaveFields* f);

class CMMapDataSave {
 public:
  virtual ~CMMapDataSave() = default;
  virtual void LoadState(uint32_t version, CMBitReader* reader) = 0;
  virtual void SaveState(CMBitWriter* writer) = 0;
};

// The holder of the running game; null while none is bound (loads then read
// past the holder's part, saves write a holder that was never placed).
void BindMapDataSave(CMMapDataSave* holder);
CMMapDataSave* GetMapDataSave();
