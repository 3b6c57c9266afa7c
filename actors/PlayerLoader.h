// The playable characters and party members come from one table of the
// story characters; LoadPlayer makes a player of one at the map's entry.
#pragma once

#include <cstdint>

class CMPackage;
class CMPictureList;

namespace actors {

class CTPlayer;

struct StoryCharacter {
  uint32_t id;  // bits 29 and 30 mark alternative looks
  const char* model;
  const char* prefix;
  const uint8_t* motionTable;
  const uint8_t* altMotionTable;
  uint8_t swordNo;
  uint8_t partyWord;
};

inline constexpr int32_t kStoryCharacterCount = 15;
extern const StoryCharacter kStoryCharacters[kStoryCharacterCount];
// The record of the whole id word; null when none.
const StoryCharacter* FindStoryCharacter(uint32_t idWord);

inline constexpr int32_t kTechniqueMotionCount = 189;
// The motion of technique slot 0..188 ("sin_sei_01.vtm" ...); null outside.
const char* TechniqueMotionName(int32_t slot);

// What the loader asks of the field.
class CTPlayerLoadHost {
 public:
  virtual ~CTPlayerLoadHost() = default;
  virtual CMPackage* PackageChain() = 0;
  virtual CMPictureList* PictureChain() = 0;
  // Loads the weapon pack of the character id into the field's packages.
  virtual void LoadWeaponPack(uint32_t id) = 0;
};

// The player of the id word (bit 30 cleared before the search) at entry
// (x, y, z, yaw). local: the player this console steers (status id
// 0x80000001, first player's bytes), else player 2. Null, with a message,
// for an id outside the table. A model found nowhere leaves the player
// without one.
CTPlayer* LoadPlayer(uint32_t idWord, bool local, const float entry[4], CTPlayerLoadHost& host);

}  // namespace actors
