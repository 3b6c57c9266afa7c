// The story characters' motion-slot tables. Every story character moves
// with the same slots; a slot names one of the character's numbered
// motions. Slots the party logic never plays share the idle motion, so a
// slot that is searched by its motion (the beast call's 46 and 47, 50 to 54)
// always names a motion of its own.
#include <array>

#include "actors/CTPartyChar.h"

namespace actors {

namespace {

using Table = std::array<uint8_t, kPartySlotCount + 1>;

constexpr Table MakeBase() {
  Table t{};
  for (int s = 0; s < kPartySlotCount; ++s) t[s] = 0;
  for (int s = 0; s <= 30; ++s) t[s] = uint8_t(s);  // the common states' slots, 30 the fallen idle
  t[36] = 31;                                       // walk, run, stop and land sheathed
  t[37] = 32;
  t[38] = 33;
  t[41] = 34;
  t[42] = 35;  // cheer
  t[46] = 36;  // beast call
  t[47] = 37;  // beast held
  for (int e = 0; e < 5; ++e) t[50 + e] = uint8_t(38 + e);  // the beast of each element
  t[kPartySlotCount] = 255;
  return t;
}

// Scripted scenes stand in the relaxed idle.
constexpr Table MakeAlt() {
  Table t = MakeBase();
  t[13] = 28;
  return t;
}

constexpr Table kBase = MakeBase();
constexpr Table kAlt = MakeAlt();

}  // namespace

const uint8_t* PartyMotionTable() { return kBase.data(); }
const uint8_t* PartyAltMotionTable() { return kAlt.data(); }

}  // namespace actors
