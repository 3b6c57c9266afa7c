// The characters the field makes by id: the character rows, the face
// characters and the townsperson groups, each with the motion-slot table it
// plays its motions through (actors/CTMotionSlots.h).
#pragma once

#include <cstdint>

namespace actors {

enum class NpcFamily : uint8_t { kNone, kFieldNpc, kPropWithMotions, kPropStill, kAnimal };

// The bit of the id word that asks for a character's other look.
inline constexpr uint32_t kNpcAltLook = 0x40000000u;
inline constexpr int32_t kNpcMotionSlots = 56;
inline constexpr int32_t kTownGroups = 8;

struct TownGroup {
  const char* prefix;
  uint32_t count;
  float maxSpeed;
  const uint8_t* motionTable;  // the group's own, kNpcMotionSlots bytes
};
const TownGroup& GetTownGroup(int32_t group);  // 0..kTownGroups-1

// What an id makes, decoded; names point into program data or the buffers.
struct NpcDesc {
  int32_t id = 0;  // the id word without its look bit, crowds folded
  NpcFamily family = NpcFamily::kNone;
  char model[32] = {};
  char prefix[8] = {};
  uint32_t count = 0;
  const uint8_t* motionTable = nullptr;  // kNpcMotionSlots slots, 255 ends it; null: none
  float maxSpeed = 1.0f;
  bool setMaxSpeed = false;
  bool actionLock = false;
  // Props with motions: the one they play, and their own scale before the common one.
  int32_t propMotion = -1;
  float propScale = 1.0f;
  bool groundShadow = false;  // the dragon's following shadow particle
  // Face characters.
  bool face = false;
  char faceMotion[32] = {};
  char eyeTextures[32] = {};
  const char* eyeMaterial = nullptr;
  int32_t eyeFrames = 0;
  bool eyeTexturesFirst = false;
  bool hair = false;
  int32_t swordNo = -1;
  float alphaTest = 0.5f;
  const char* hiddenNode = nullptr;
  // Made visible at once (story characters and their close-ups).
  bool visible = false;
  // The close-up figures of scripted scenes: still, upright, in the late list.
  bool closeUp = false;
};

// False for an id outside the table (then out is cleared).
bool DecodeNpcId(uint32_t idWord, NpcDesc* out);

// True when every entry before the end names one of motions 0..count-1.
bool ValidMotionTable(const uint8_t* table, uint32_t count);

}  // namespace actors
