// Spawn tables "est%03d.bin": a 16-byte header and 128 placement records of
// 48 bytes, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct SpawnPlacementRecord {
  float x = 0, y = 0, z = 0;
  float radius = 0;
  float yaw = 0;
  int16_t lifetime = 0;
  uint8_t spawnLimit = 0;
  uint8_t phase = 0;
  uint8_t flags = 0x80;  // bit 7: in use
  uint8_t respawnDelay = 0;
  uint8_t liveLimit = 0;
  uint16_t defeatFlag = 0;
  uint16_t onceWord = 0;
  uint8_t kind = 0;
  uint8_t parameterNibble = 0;
  uint16_t parameterWord = 0;
  float yawOffset = 0;
  uint16_t secondWord = 0;
  uint16_t rangeWord = 0;
  uint16_t gateFlag = 0;
  uint8_t variant = 0;
  uint8_t levelByte = 0;
};

// One 48-byte record.
std::vector<uint8_t> WriteSpawnRecord(const SpawnPlacementRecord& record);
// The whole 6160-byte table; records past the given ones are unused zeros.
std::vector<uint8_t> WriteSpawnTable(const std::vector<SpawnPlacementRecord>& records);

// A table's text: one record a line of "key=value" words ("#" to the end of
// a line is a comment), keys x y z radius yaw lifetime limit phase flags
// delay live defeat once kind nibble word offset second range gate variant
// level; numbers may be hex (0x23). Missing keys keep the record's defaults
// (flags 0x80, in use). False, with the line in error, for an unknown key,
// a bad number or more than 128 records.
bool ReadSpawnTableText(const std::string& text, std::vector<SpawnPlacementRecord>* records, std::string* error);

}  // namespace writers
