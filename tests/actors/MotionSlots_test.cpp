// The characters' motion-slot tables: what a slot takes when the hero's motion
// of it is past a character's count, and a walk over every table of every
// story record and field figure.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "actors/CTMotionSlots.h"
#include "actors/CTNpcTables.h"
#include "actors/PlayerLoader.h"

namespace {

using namespace actors;

bool OneOf(uint8_t m, std::initializer_list<int> motions) {
  for (int x : motions)
    if (m == x) return true;
  return false;
}

TEST(MotionSlots, ASlotTakesTheHeroMotionItHasElseOneOfTheSameMeaning) {
  const struct {
    uint32_t count;
    SlotUse use;
    int32_t slot;
    int motion;
    const char* why;
  } cases[] = {
      {18, SlotUse::kUnarmed, 13, 17, "it stands in the hero's combat idle, its only idle"},
      {30, SlotUse::kUnarmed, 13, 28, "the relaxed idle, once it has one"},
      {10, SlotUse::kUnarmed, 13, 0, "no idle below 10: its first motion"},
      {18, SlotUse::kUnarmed, 0, 1, "without a sword slot 0 is the walk"},
      {18, SlotUse::kUnarmed, 2, 14, "and slot 2 the run"},
      {18, SlotUse::kUnarmed, 28, 17, "the idle selector's slot"},
      {39, SlotUse::kSword, 13, 19, "its own: up from the front"},
      {39, SlotUse::kScene, 13, 28, "a scene stands in the relaxed idle"},
      {39, SlotUse::kSword, 0, 17, "the hero's combat idle"},
      {39, SlotUse::kSword, 25, 29, "no sheathe: the sheathed stop"},
      {33, SlotUse::kSword, 24, 30, "the draw at 35 is past 33: the combat stop"},
      {39, SlotUse::kSword, 17, 20, "no stagger hold: the stagger"},
      {39, SlotUse::kSword, 42, 23, "no cheer: the long idle"},
      {39, SlotUse::kSword, 46, 7, "the beast call: the first motion no slot names"},
      {39, SlotUse::kSword, 47, 22, "the hold: the next one"},
      {39, SlotUse::kSword, 50, 32, "the releases: the third"},
      {44, SlotUse::kSword, 54, 39, "its own release"},
      {2, SlotUse::kSword, 1, 1, "a figure of two motions walks in motion 1"},
      {1, SlotUse::kUnarmed, 0, 0, "one motion serves every slot"},
  };
  for (const auto& c : cases) {
    const SlotTable t = DeriveSlotTable(c.count, c.use);
    EXPECT_EQ(t.slot[c.slot], c.motion) << c.count << " motions, slot " << c.slot << ": " << c.why;
  }
}

// Whatever the count, a slot whose hero motion the character has keeps it,
// but for the slots its kind gives another meaning; nothing names a motion
// past the count; a character with every motion of the hero has his table.
TEST(MotionSlots, EveryHeroMotionBelowTheCountIsKeptAndNothingPastIt) {
  for (uint32_t count = 1; count <= 82; ++count)
    for (SlotUse use : {SlotUse::kSword, SlotUse::kScene, SlotUse::kUnarmed}) {
      const SlotTable t = DeriveSlotTable(count, use);
      for (int32_t s = 0; s < kSlotsUsed; ++s) {
        const bool other = (use != SlotUse::kSword && s == 13) || (use == SlotUse::kUnarmed && (s == 0 || s == 2));
        ASSERT_LT(t.slot[s], count) << count << " slot " << s;
        if (kPlayerMotionTable[s] < count && !other) {
          EXPECT_EQ(t.slot[s], kPlayerMotionTable[s]) << count << " slot " << s;
        }
      }
      EXPECT_EQ(t.slot[kSlotsUsed], 255);
    }
  const SlotTable full = DeriveSlotTable(81, SlotUse::kSword);
  for (int32_t s = 0; s < kSlotTableSize; ++s) EXPECT_EQ(full.slot[s], kPlayerMotionTable[s]) << s;
}

struct Row {
  std::string name;
  const uint8_t* table;
  uint32_t count;  // the motions it may name
  bool sword;      // played by a player or party member, who hold swords
  bool unarmed;    // a townsperson or an animal: slot 0 is its walk
};

std::vector<Row> EveryTable() {
  std::vector<Row> rows;
  for (const StoryCharacter& c : kStoryCharacters) {
    NpcDesc s;
    const bool hero = c.motionTable == kSinTables.slots.slot;
    if (!DecodeNpcId(c.id & ~0x20000000u, &s)) {
      ADD_FAILURE() << c.model << " is not made by id";
      continue;
    }
    const uint32_t own = hero ? kHeroMotions : (s.count < kPartyOwnMotions ? s.count : kPartyOwnMotions);
    rows.push_back({std::string(c.model) + " own", c.motionTable, own, true, false});
    rows.push_back({std::string(c.model) + " second", c.altMotionTable, own, true, false});
  }
  for (uint32_t word = 0; word <= 658; ++word)
    for (uint32_t look : {0u, kNpcAltLook}) {
      NpcDesc s;
      if (!DecodeNpcId(word | look, &s) || s.family != NpcFamily::kFieldNpc) continue;
      const bool story = s.id <= 21 || (s.id >= 101 && s.id <= 144);
      rows.push_back({"id " + std::to_string(word | look), s.motionTable, s.count, false, !story});
    }
  return rows;
}

// Every byte of every table names one of the character's motions up to the
// end mark at the last slot, and the slots the states play mean what the
// states want wherever the character has such a motion.
TEST(MotionSlots, EveryTableOfEveryCharacterBindsTheSlotsItsStatesPlay) {
  const std::vector<Row> rows = EveryTable();
  ASSERT_FALSE(rows.empty());
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.table, nullptr);
    EXPECT_TRUE(ValidMotionTable(r.table, r.count));
    EXPECT_EQ(r.table[kSlotsUsed], 255);
    const uint8_t* t = r.table;
    if (r.sword) {
      // Walk, run and idle, drawn and sheathed; the draw and the sheathe
      // must differ from the idle they end in, or those states never end.
      for (int32_t s : {1, 36}) EXPECT_TRUE(OneOf(t[s], {1, 2})) << "walk slot " << s;
      for (int32_t s : {2, 37}) EXPECT_TRUE(OneOf(t[s], {14, 15})) << "run slot " << s;
      for (int32_t s : {0, 28}) EXPECT_TRUE(OneOf(t[s], {17, 28})) << "idle slot " << s;
      EXPECT_NE(t[24], t[0]);
      EXPECT_NE(t[25], t[28]);
    }
    // The stand of a field figure, of a scene and of the idle selector.
    if (!r.sword || r.name.find("second") != std::string::npos) {
      for (int32_t s : {13, 28}) {
        if (r.count > 17) {
          EXPECT_TRUE(OneOf(t[s], {17, 28})) << "slot " << s << " stands";
        } else {
          EXPECT_EQ(t[s], 0) << "slot " << s << ": no idle of its own";
        }
      }
    }
    // Walk and wander (slot 0) and run (slot 2) of a figure without a sword.
    if (r.unarmed && r.count > 1) {
      EXPECT_TRUE(OneOf(t[0], {1, 2})) << "walk";
      EXPECT_TRUE(OneOf(t[2], {1, 2, 14, 15})) << "run";
    }
  }
}

}  // namespace
