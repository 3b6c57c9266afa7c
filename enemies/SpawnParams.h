// The enemy a spawn point creates: 16 little-endian bytes inside a spawn
// record (offset 32) or in static data, read field by field in place.
#pragma once

#include <cstdint>
#include <cstring>

namespace enemies {

inline constexpr uint32_t kSpawnParamsSize = 16;
inline constexpr uint32_t kSpawnRecordSize = 48;
inline constexpr uint32_t kSpawnParamsOffset = 32;
inline constexpr uint8_t kKindChest = 0xFE;
inline constexpr uint8_t kKindBarrier = 0xFF;

// Put together byte by byte, so the address need not be aligned and the host's byte order does not
// matter: 34 12 reads as 0x1234.
inline uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline float LeFloat(const uint8_t* p) {
  // Each byte is widened before its shift; a top byte of 0x80 or more would otherwise overflow a
  // signed int. The bits are then copied into the float unchanged: 00 00 80 3F gives 1.0.
  const uint32_t u = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Holds a pointer and no copy, so the bytes must outlive the view, and a change to them shows at
// the next read.
struct SpawnParams {
  const uint8_t* bytes;

  uint8_t Kind() const { return bytes[0]; }
  uint8_t Group() const { return bytes[1] & 15; }
  uint16_t FlagNumber() const { return Le16(bytes + 2); }
  float YawOffset() const { return LeFloat(bytes + 4); }
  uint16_t NearRangeWord() const { return Le16(bytes + 8); }
  // 200 when the word is 0.
  float NearRange() const { return NearRangeWord() ? float(NearRangeWord()) : 200.0f; }
  float SightRange() const { return float(Le16(bytes + 10)); }
  uint16_t GateFlag() const { return Le16(bytes + 12); }
  uint8_t Variant() const { return bytes[14]; }
  uint8_t AttackByte() const { return bytes[15]; }
  // Bit 0 of the byte plays no part, and the result is never below 1: 0 and 1 give 1, 5 gives 3,
  // 255 gives 128.
  uint8_t MaxAttackers() const { return uint8_t((AttackByte() >> 1) + 1); }
};

// The point's view of a 48-byte spawn record; flag bit 6 and the link group
// are written in place.
struct SpawnRecordView {
  uint8_t* bytes;

  float X() const { return LeFloat(bytes + 0); }
  float Y() const { return LeFloat(bytes + 4); }
  float Z() const { return LeFloat(bytes + 8); }
  float TriggerRadius() const { return LeFloat(bytes + 12); }
  float Yaw() const { return LeFloat(bytes + 16); }
  // The word is reinterpreted as signed, so FF FF reads as -1 and not 65535.
  int16_t ReadyBudget() const { return int16_t(Le16(bytes + 20)); }
  uint8_t MaxSpawns() const { return bytes[22]; }
  uint8_t Flags() const { return bytes[24]; }
  // The low two bits are a number from 0 to 3 and the rest are separate switches. A flag byte of
  // 0x4D means mode 1, single spawn, face the player and link spawned, without the front trigger.
  uint8_t CountMode() const { return bytes[24] & 3; }
  bool SingleSpawn() const { return (bytes[24] & 4) != 0; }
  bool FacePlayer() const { return (bytes[24] & 8) != 0; }
  bool FrontTrigger() const { return (bytes[24] & 0x10) != 0; }
  bool LinkSpawned() const { return (bytes[24] & 0x40) != 0; }
  // Changes bit 6 alone and writes to the record itself, so other views of the same bytes see it.
  void SetLinkSpawned(bool on) { bytes[24] = on ? uint8_t(bytes[24] | 0x40) : uint8_t(bytes[24] & ~0x40); }
  uint8_t Cooldown() const { return bytes[25]; }
  uint8_t LiveLimit() const { return bytes[26]; }
  uint16_t ExhaustFlag() const { return Le16(bytes + 28); }
  uint16_t LinkGroup() const { return Le16(bytes + 30); }
  void ClearLinkGroup() { bytes[30] = bytes[31] = 0; }
  SpawnParams Params() const { return {bytes + kSpawnParamsOffset}; }
};

}  // namespace enemies
