// The motion-slot tables of every character but the hero, built at compile
// time from the player's built-in table. A character's motion n is taken to
// be the hero's motion n for every n below its motion count (the lists are
// made in one order, shortened where a figure does less); a slot whose hero
// motion lies past that count takes the first motion of the same meaning the
// character has, and motion 0, where a figure first stands, when none has.
#pragma once

#include <cstdint>

#include "actors/CTPlayer.h"

namespace actors {

// 55 slots and the 255 that ends them, as the player's table.
inline constexpr int32_t kSlotTableSize = kPlayerMotionSlots;
inline constexpr int32_t kSlotsUsed = kSlotTableSize - 1;
// A party member's own numbered motions: the two after them take named
// motions and the sword styles start at 46.
inline constexpr uint32_t kPartyOwnMotions = 44;

struct SlotTable {
  uint8_t slot[kSlotTableSize];
};

enum class SlotUse : uint8_t {
  kSword,    // a story character's own table: it plays as a player or a party member
  kScene,    // its second table: scripted scenes, and the same figure standing as a field NPC
  kUnarmed,  // the only table of a townsperson or a farm animal, who never holds a sword
};

namespace slot_detail {

// Per slot, the slots of the player's table whose motions mean the same, the
// nearest first (-1 ends a list).
inline constexpr int8_t kSameMeaning[kSlotsUsed][4] = {
    {28, 13, -1, -1},  // 0 combat idle: the sheathed idle, the unarmed stop
    {36, -1, -1, -1},  // 1 combat walk: the sheathed walk
    {37, 1, 36, -1},   // 2 combat run: the sheathed run, then a walk
    {38, 13, 0, -1},   // 3 combat stop: the sheathed, the unarmed stop, the idle
    {14, -1, -1, -1},  // 4..7 light reactions by direction: the front one, the stagger
    {4, 14, -1, -1},   {4, 14, -1, -1},  {4, 14, -1, -1},
    {18, 4, 14, -1},  // 8..11 heavy reactions: launched, then the light ones
    {8, 18, 4, -1},    {8, 18, 4, -1},   {8, 18, 4, -1},
    {13, 0, -1, -1},   // 12 get up from the back: from the front, the idle
    {12, 28, 0, -1},   // 13 get up from the front, unarmed stop and landing
    {4, 0, -1, -1},    // 14 stagger
    {16, 8, 14, -1},   // 15 dying backward
    {15, 14, -1, -1},  // 16 dying forward, the second surprise
    {14, 4, -1, -1},   // 17 stagger hold
    {8, 4, 14, -1},    // 18 launched
    {-1, -1, -1, -1},  {-1, -1, -1, -1}, {-1, -1, -1, -1},  // 19..21 motion 0 itself
    {41, 3, 13, -1},   // 22 combat landing
    {0, -1, -1, -1},   // 23
    {3, 38, -1, -1},   // 24 draw: a stop, so that the draw state can tell it from the idle
    {38, 3, -1, -1},   // 25 sheathe: the same, from the sheathed idle
    {18, 8, -1, -1},   // 26 fall and drop
    {28, 0, -1, -1},   // 27
    {0, 13, -1, -1},   // 28 sheathed idle
    {28, 0, -1, -1},   // 29 long idle
    {15, 16, -1, -1},  // 30 dead idle
    {38, 3, -1, -1},   // 31
    {0, -1, -1, -1},   {0, -1, -1, -1},  {0, -1, -1, -1},  // 32..34
    {-1, -1, -1, -1},  // 35 motion 0 itself
    {1, -1, -1, -1},   // 36 sheathed walk
    {2, 36, 1, -1},    // 37 sheathed run
    {3, 13, 28, -1},   // 38 sheathed stop
    {0, -1, -1, -1},   {0, -1, -1, -1},  // 39, 40
    {22, 13, 28, -1},  // 41 sheathed landing
    {29, 28, 0, -1},   // 42 air recovery and cheer: nothing fits, the long idle stands in
    {14, 4, -1, -1},   // 43 parry
    {0, -1, -1, -1},   {0, -1, -1, -1},  // 44, 45
    {-1, -1, -1, -1},  {-1, -1, -1, -1},  // 46, 47 beast call and hold: see Derive
    {31, 38, 3, -1},   // 48
    {32, 0, -1, -1},   // 49
    {-1, -1, -1, -1},  {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1},  // 50..54 beasts
};

constexpr int32_t FirstOwn(const int8_t* list, uint32_t count) {
  for (int32_t i = 0; i < 4 && list[i] >= 0; ++i)
    if (kPlayerMotionTable[list[i]] < count) return kPlayerMotionTable[list[i]];
  return -1;
}

// The slot's motion, or -1 when the character has none of its meaning.
constexpr int32_t Pick(int32_t s, uint32_t count, SlotUse use) {
  // Where the table's user has no sword the walk and run are slots 0 and 2;
  // every second table stands in the relaxed idle at slot 13.
  constexpr int8_t kWalk[4] = {36, 1, -1, -1}, kRun[4] = {37, 2, 36, 1}, kStand[4] = {28, 0, 13, -1};
  if (use == SlotUse::kUnarmed && s == 0) return FirstOwn(kWalk, count);
  if (use == SlotUse::kUnarmed && s == 2) return FirstOwn(kRun, count);
  if (use != SlotUse::kSword && s == 13) return FirstOwn(kStand, count);
  if (kPlayerMotionTable[s] < count) return kPlayerMotionTable[s];
  return FirstOwn(kSameMeaning[s], count);
}

constexpr bool Names(const SlotTable& t, int32_t below, int32_t m) {
  for (int32_t s = 0; s < below; ++s)
    if (t.slot[s] == m) return true;
  return false;
}

}  // namespace slot_detail

// count: the motions the table may name (0..count-1), at least 1.
constexpr SlotTable DeriveSlotTable(uint32_t count, SlotUse use) {
  using namespace slot_detail;
  SlotTable t{};
  for (int32_t s = 0; s < kSlotsUsed; ++s) {
    const int32_t m = Pick(s, count, use);
    t.slot[s] = uint8_t(m < 0 ? 0 : m);
  }
  // The beast scene finds its call, hold and release by their motions, so
  // they need motions no earlier slot names; none of the character's motions
  // means them, so they take the ones the table leaves unnamed, in order.
  int32_t spare[3] = {-1, -1, -1};
  int32_t found = 0;
  for (uint32_t m = 0; m < count && found < 3; ++m)
    if (!Names(t, 46, int32_t(m))) spare[found++] = int32_t(m);
  const int32_t call = kPlayerMotionTable[46] < count ? kPlayerMotionTable[46] : spare[0];
  const int32_t hold = kPlayerMotionTable[47] < count ? kPlayerMotionTable[47] : spare[1];
  t.slot[46] = uint8_t(call < 0 ? t.slot[0] : call);
  t.slot[47] = uint8_t(hold < 0 ? t.slot[0] : hold);
  for (int32_t e = 0; e < 5; ++e) {
    const int32_t own = kPlayerMotionTable[50 + e];
    // A release must not be taken for the call or the hold, or the scene
    // would start over; the idle is safe.
    int32_t m = own < int32_t(count) ? own : spare[2];
    if (m < 0 || m == t.slot[46] || m == t.slot[47]) m = t.slot[0];
    t.slot[50 + e] = uint8_t(m);
  }
  t.slot[kSlotsUsed] = 255;
  return t;
}

// A story character's pair: the table it plays as a player or party member
// and the second one; both name only motions below the party's own.
struct StoryTables {
  SlotTable slots;
  SlotTable scene;
};

constexpr StoryTables MakeStoryTables(uint32_t count) {
  const uint32_t own = count < kPartyOwnMotions ? count : kPartyOwnMotions;
  return {DeriveSlotTable(own, SlotUse::kSword), DeriveSlotTable(own, SlotUse::kScene)};
}

constexpr SlotTable PlayerSlotTable() {
  SlotTable t{};
  for (int32_t s = 0; s < kSlotTableSize; ++s) t.slot[s] = kPlayerMotionTable[s];
  return t;
}

}  // namespace actors

// The tables themselves, one for each character and group. The story
// characters' counts are those they have as field figures; the hero keeps
// the built-in table for his own and all his motions in the second.
namespace actors {

inline constexpr uint32_t kHeroMotions = 81;  // every motion the built-in table names
inline constexpr StoryTables kSinTables{PlayerSlotTable(), DeriveSlotTable(kHeroMotions, SlotUse::kScene)};
inline constexpr StoryTables kSuiTables = MakeStoryTables(39);
inline constexpr StoryTables kYuiTables = MakeStoryTables(31);
inline constexpr StoryTables kSouTables = MakeStoryTables(35);
inline constexpr StoryTables kGnmTables = MakeStoryTables(1);
inline constexpr StoryTables kEigTables = MakeStoryTables(40);
inline constexpr StoryTables kEnrTables = MakeStoryTables(39);
inline constexpr StoryTables kGnrTables = MakeStoryTables(39);
inline constexpr StoryTables kDenTables = MakeStoryTables(33);
inline constexpr StoryTables kDdeTables = MakeStoryTables(46);  // id 9's second look
inline constexpr StoryTables kRiiTables = MakeStoryTables(39);
inline constexpr StoryTables kHouTables = MakeStoryTables(35);
inline constexpr StoryTables kSeiTables = MakeStoryTables(31);
inline constexpr StoryTables kReiTables = MakeStoryTables(38);
inline constexpr StoryTables kUzoTables = MakeStoryTables(35);
inline constexpr StoryTables kMuzTables = MakeStoryTables(33);
// Figures of two to four motions: they stand in motion 0 wherever the hero's
// motion of a slot is past their own.
inline constexpr StoryTables kSyuTables = MakeStoryTables(3);
inline constexpr StoryTables kKaiTables = MakeStoryTables(4);
inline constexpr StoryTables kJokTables = MakeStoryTables(2);
inline constexpr StoryTables kGinTables = MakeStoryTables(2);
inline constexpr StoryTables kGikTables = MakeStoryTables(3);
inline constexpr StoryTables kRuyTables = MakeStoryTables(4);

// Townsperson groups, the other field figures and the farm animals.
inline constexpr SlotTable kOziTable = DeriveSlotTable(18, SlotUse::kUnarmed);
inline constexpr SlotTable kFemTable = DeriveSlotTable(30, SlotUse::kUnarmed);
inline constexpr SlotTable kObaTable = DeriveSlotTable(18, SlotUse::kUnarmed);
inline constexpr SlotTable kBoyTable = DeriveSlotTable(22, SlotUse::kUnarmed);
inline constexpr SlotTable kGalTable = DeriveSlotTable(21, SlotUse::kUnarmed);
inline constexpr SlotTable kMalTable = DeriveSlotTable(18, SlotUse::kUnarmed);
inline constexpr SlotTable kMfeTable = DeriveSlotTable(23, SlotUse::kUnarmed);
inline constexpr SlotTable kMmaTable = DeriveSlotTable(19, SlotUse::kUnarmed);
inline constexpr SlotTable kSmoTable = DeriveSlotTable(4, SlotUse::kUnarmed);
inline constexpr SlotTable kBmoTable = DeriveSlotTable(4, SlotUse::kUnarmed);
inline constexpr SlotTable kSenTable = DeriveSlotTable(5, SlotUse::kUnarmed);
inline constexpr SlotTable kCowTable = DeriveSlotTable(10, SlotUse::kUnarmed);
inline constexpr SlotTable kDogTable = DeriveSlotTable(11, SlotUse::kUnarmed);

}  // namespace actors
