// The values the link's message pairs carry for a versus set-up and match.
// Set-up: messages 1..4 carry each player's element and chain into both
// sides of the versus profile (side 0 this console, 1 the other), later ones
// the creating console's field and time choice. Match: every pair carries
// both fighters' hit points; both consoles keep the smaller of each.
//
// What is sent by the other console is stored bounded: the profile's element,
// field, time and step bytes index tables and choose the battle map.
#pragma once

#include <cstdint>
#include <functional>

namespace versus {

inline constexpr int32_t kChainSteps = 10;
inline constexpr uint8_t kNoStep = 255;
inline constexpr int32_t kMaxTechniqueId = 169;
inline constexpr int32_t kMaxElement = 4;
inline constexpr int32_t kMaxField = 4;
inline constexpr int32_t kMaxTime = 3;
inline constexpr int32_t kHealPairs = 15;

// Profile bytes the set-up and match write.
inline constexpr uint32_t kHp = 32;  // float, this player's hit points
inline constexpr uint32_t kField = 38;
inline constexpr uint32_t kTime = 39;
inline constexpr uint32_t kElement = 40;  // + side
inline constexpr uint32_t kChain = 42;    // + side
inline constexpr uint32_t kSteps = 44;    // + 10 x side + step

// The player's choice as message 1..4 send it.
struct Choice {
  bool valid = false;  // false: the player has no chain in slot 0
  uint8_t chain = 0;   // global chain index
  uint8_t element = 0;
  uint8_t steps[kChainSteps] = {};  // technique ids, 0 for none
};

struct Env {
  std::function<uint8_t*()> profile;  // null when none
  std::function<bool()> isHost;
  std::function<bool(uint32_t)> testFlags;  // the menu's flag word
  std::function<int32_t()> mode;            // the menu's mode word
  std::function<Choice()> choice;
  // Fighter 1 is this console's player, 2 the other's; false when absent.
  std::function<bool(int32_t fighter, float* hp)> fighterHp;
  std::function<void(int32_t fighter, float hp)> setFighterHp;
  // Ten technique indices (id - 1), -1 after the last.
  std::function<void(int32_t fighter, const int32_t* chain)> setFighterChain;
  std::function<int32_t()> healCounter;
  std::function<void(int32_t)> setHealCounter;
  std::function<void(int32_t hp1, int32_t hp2)> traceHp;
};

// Value words of the four set-up messages.
uint32_t ChoiceMessage(const Choice& c, int32_t number);
// Writes message `number` (1..4) of one side into the profile.
void StoreChoiceMessage(uint8_t* profile, int32_t side, int32_t number, uint32_t value);
// Technique indices of a side's chain: the steps before the first empty one.
void ChainIndices(const uint8_t* profile, int32_t side, int32_t* out);
// The final view of a side's chain from the profile: each step's mark (0
// white, -1 no fill) and the steps shown; a chain the table lacks shows none.
int32_t FinalChainView(const uint8_t* profile, int32_t side, int8_t* marks);
// Hit points as a message half: truncated, 0..65535.
uint32_t HpHalf(float hp);

class Values {
 public:
  explicit Values(Env env) : env_(std::move(env)) {}
  // The value of own message `number`; 0 for the exchange's (flag 64).
  uint32_t Post(int32_t number) const;
  // Pair `number` ran with both values.
  void Apply(int32_t number, uint32_t own, uint32_t other);

 private:
  bool Flag(uint32_t bits) const { return env_.testFlags && env_.testFlags(bits); }
  void ApplyMatch(int32_t number, uint32_t other);
  Env env_;
};

// The program's values over the menu, the profile, the player and fighters.
Env DefaultEnv();
Values& Program();

}  // namespace versus
