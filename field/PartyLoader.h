// The story characters the party loader builds from, and its rules.
#pragma once

#include <cstdint>

class CMMapDataImp;

namespace field {

struct StoryCharacter {
  uint32_t idWord;  // bits 29 and 30 mark the other looks
  const char* model;
  const char* prefix;
  uint8_t swordNo;
  uint8_t partyWord;  // the length of its attack chains
};
inline constexpr int32_t kStoryCharacterCount = 15;
extern const StoryCharacter kStoryCharacters[kStoryCharacterCount];

// The record of the whole id word; null when none.
const StoryCharacter* FindStoryCharacter(uint32_t idWord);
// Everyone but character 9, 8 in mode 1 and 14 and 15 in mode 2.
bool CompanionDeathless(int32_t id, uint8_t mode);
// The companion's id by the map data holder's flags on the map; 0: none.
int32_t CompanionForFlags(uint32_t flags, int32_t map);

// The development option --companion-flags N: its bits join the flag word
// of every map data holder a field is built over, before the field reads it.
void SetDevCompanionFlags(uint32_t flags);
void ApplyDevCompanionFlags(CMMapDataImp* holder);

}  // namespace field
