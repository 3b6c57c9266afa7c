// A non-fighting character of a field: a story character in town, a
// close-up figure of a scripted scene, a townsperson, a cow or a dog. It
// stands and turns toward where it was told to face; the common states and
// the event commands do the rest.
#pragma once

#include <cstdint>

#include "actors/CTValObj.h"

class CMPackage;
class CMPictureList;
struct VtgModelFile;

namespace actors {

enum : int32_t {
  kNpcSpawn = 100,
  kNpcStand = 101,
};

inline constexpr uint8_t kNpcSphereKind = 8;
inline constexpr float kNpcSphereRadius = 3.0f;

class CTFieldNpc : public CTValObj {
 public:
  // motionTable: the character's motion slots; null for none.
  CTFieldNpc(VtgModelFile* model, CMPictureList* pictureChain, CMPackage* packageChain, const char* prefix,
             uint32_t motionCount, const uint8_t* motionTable = nullptr);
  ~CTFieldNpc() override;

  // Turns toward facingTarget; always 0, so the idle state keeps its motion.
  int32_t Think(ActorRecord& r) override;
  void RunClassState(ActorRecord& r) override;
  // The end of a talk and the hand shape of the talk motion; installed as
  // the actor's pre-update hook.
  void PreUpdate(ActorRecord& r);
  uint32_t GetVoiceType() override { return statusType; }

  void StateNpcSpawn(ActorRecord& r);
  void StateNpcStand(ActorRecord& r);

  CMPictureList* pictureChain = nullptr;
  const uint8_t* baseMotionTable = nullptr;
  int8_t swordNo = -1;
};

// Townspeople of the groups that wander: again after a talk, and, for the
// first look of their first four tens, from their spawn on.
bool WandersAfterTalk(uint32_t type);
bool WandersFromSpawn(uint32_t type);

}  // namespace actors
