// The map's spawn table "est%03d.bin" read in place, and the phase packs.
#pragma once

#include <cstdint>

namespace field {

inline constexpr uint32_t kSpawnHeaderSize = 16;
inline constexpr uint32_t kSpawnRecordSize = 48;
inline constexpr int32_t kSpawnRecordMax = 128;

// Records a table of size bytes holds: at most 128, never past its end.
int32_t SpawnRecordCount(uint32_t size);

// A placement record in the pack's memory, read little-endian field by field.
struct SpawnRecord {
  uint8_t* bytes;

  float X() const;
  float Y() const;
  float Z() const;
  float Radius() const;
  float Yaw() const;
  uint8_t Phase() const { return bytes[0x17] & 3; }
  uint8_t Flags() const { return bytes[0x18]; }
  uint8_t Kind() const { return bytes[0x20]; }
  uint16_t ParameterWord() const;
  uint16_t DefeatFlag() const;
  bool InUse() const { return (bytes[0x18] & 0x80) != 0; }
};

// Bit 7 set and the phase's record, or a chest in any phase.
bool SpawnRecordSelected(const SpawnRecord& record, int32_t phase);

// The phase-pack mask of the map (map 81 reads map 57's); 0 outside 0..81.
uint8_t PhasePackMask(int32_t map);
// The map number the phase pack's name uses.
int32_t PhasePackMap(int32_t map);

}  // namespace field
