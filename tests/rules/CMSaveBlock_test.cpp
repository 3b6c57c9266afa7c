// The save block: its fields at their offsets (a block laid out by hand), the
// store and restore of the status with the restore's clamps, map points, event
// flags, play time, names, the power lock, the memory-stick check and the
// save starters' results.
#include "rules/CMSaveBlock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "SaveDouble.h"
#include "core/CMBitStream.h"
#include "platform/Files.h"
#include "platform/Power.h"
#include "rules/TechniqueTable.h"

namespace {

using namespace saveblock;
using SaveBlockTest = SaveTest;

void Put16(uint8_t* b, uint32_t at, uint16_t v) { b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8); }
// Byte i takes bits 8i to 8i+7, so 0x42B40000 at 540 becomes 00 00 B4 42.
void Put32(uint8_t* b, uint32_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// A block written byte by byte from the layout table, not by our codec.
std::vector<uint8_t> HandBlock() {
  // Whatever is not set below stays 0, so a field read from a wrong offset mostly comes back as 0
  // or as a neighbour's value and fails its row.
  std::vector<uint8_t> b(kSaveBlockSize, 0);
  Put16(b.data(), 0, 'K'), Put16(b.data(), 2, 'a'), Put16(b.data(), 4, 'i');  // name "Kai"
  // possessions at 32: money 777 at +0, pouch entry 0 {item 3, 2, mark 1} at +182
  Put32(b.data(), 32 + 0, 777);
  Put16(b.data(), 32 + 182, 3), b[32 + 184] = 2, b[32 + 185] = 1;
  Put32(b.data(), 32 + 504, 1);                                               // storehouse level 1
  // The bits of a 32-bit float: 0x42B40000 is 1.40625 * 2^6 = 90.
  Put32(b.data(), 540, 0x42B40000);                                           // HP 90.0f
  Put16(b.data(), 544, 130);                                                  // max HP
  Put16(b.data(), 546, 55);                                                   // experience
  Put16(b.data(), 548, 4), Put16(b.data(), 550, 5), Put16(b.data(), 552, 6);  // growth
  b[554] = 30, b[555] = 2, b[556] = 31, b[557] = 0, b[558] = 12, b[559] = 1;  // stats base/buff
  b[560] = 6;                                                                 // level
  b[561] = 2;                                                                 // element
  Put16(b.data(), 562 + 4, 150);                                              // proficiency of element 2
  Put16(b.data(), 572, 120);                                                  // gauge
  Put16(b.data(), 574, 9);                                                    // gauge ticks
  // packed: flag bit 13 (deathless) -> bit 5; confiscated id 17 -> bits 13-20,
  // count 3 -> bits 21-27; abilities 0b0101 -> bits 28-31
  Put32(b.data(), 576, 1u << 5 | 17u << 13 | 3u << 21 | 5u << 28);
  Put16(b.data(), 580, 700), Put16(b.data(), 584, 40), Put16(b.data(), 586, 3600);  // ailments A, B, C
  b[588] = 1, b[589] = 25;                                                          // stat-down
  b[590] = 1, b[592] = 2;                                                           // element levels
  Put32(b.data(), 600, 900);                                                        // buff timer of stat 1
  Put16(b.data(), 610, 44);                                                         // regeneration timer
  b[614] = 0x73;                                                                    // weapon: form 7, level 1, held
  b[615] = 54;                                                                      // accessory 0
  b[619] = 1, b[620] = 0;                                                           // chain slot 0 = (0, 0)
  // A quick slot stores the pouch entry plus one, with 0 for an empty slot, so 1 leads to entry 0
  // and from there to item 3.
  b[632] = 1;                                                                       // quick slot 0 -> entry 0
  Put32(b.data(), 640, 321);                                                        // defeats
  Put32(b.data(), 644, 5400);                                                       // play time
  Put32(b.data(), 648, 3);                                                          // notice word
  Put16(b.data(), 652 + 2, 11);                                                     // progress of special chain 1
  // Map points count from 1, so point 4 is byte 3. Bit 7 is the known mark and the low bits hold
  // the value plus one: 0x80 + 5 + 1 = 0x86.
  b[1572 + 3] = 0x86;                                                               // map point 4: known, value 5
  // 313 = 9 * 32 + 25: word 9, bit 25.
  Put32(b.data(), 1604 + 4 * 9, 1u << 25);                                          // event flag 313
  b[1671] = 0;
  return b;
}

// Feeds the bytes through the real loader. A failed ASSERT in a helper ends only the helper, so
// the test itself would run on.
void LoadBlock(const std::vector<uint8_t>& bytes) {
  CMBitReader r;
  r.Init(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ASSERT_TRUE(LoadSaveBlock(11, &r));
}

// RestoreStatusFromSaveBlock is not handed a status, so p must exist before the call, which has to
// find the player by itself.
TEST_F(SaveBlockTest, AHandLaidBlockRestoresEveryFieldFromItsOffset) {
  CreateSaveBlock();
  CTCharStatus p(kPlayerTypeId, 0);
  LoadBlock(HandBlock());
  EXPECT_EQ(RestoreStatusFromSaveBlock(0), 1);
  struct Row {
    const char* what;
    // Widening every value to double lets one table compare integers and floats; values up to 32
    // bits convert exactly.
    double actual, expected;
  } rows[] = {
      {"hp", double(p.hp), 90.0},
      {"max hp", double(p.maxHp), 130},
      {"experience", double(p.experience), 55},
      {"growth 2", double(p.growth[2]), 6},
      {"stat 0 base", double(p.stats[0].base), 30},
      {"stat 0 buff", double(p.stats[0].buff), 2},
      {"stat 2 buff", double(p.stats[2].buff), 1},
      {"level", double(p.level), 6},
      {"element", double(p.element), 2},
      {"proficiency 2", double(p.proficiency[2]), 150},
      {"gauge", double(p.gauge), 120},
      {"ticks", double(p.gaugeTicks), 9},
      {"deathless", double((p.flags & kStatusDeathless) != 0), 1},
      {"confiscated id", double(p.confiscatedId), 17},
      {"confiscated count", double(p.confiscatedCount), 3},
      {"abilities", double(p.abilities), 5},
      {"ailment A", double(p.ailmentA), 700},
      {"ailment B", double(p.ailmentB), 40},
      {"ailment C", double(p.ailmentC), 3600},
      {"stat-down stat", double(p.statDownStat), 1},
      {"stat-down amount", double(p.statDownAmount), 25},
      {"element level 2", double(p.elementLevel[2]), 2},
      {"buff timer 1", double(p.buffTimer[1]), 900},
      {"regen timer", double(p.regenTimer), 44},
      {"weapon form", double(p.GetWeaponForm()), 7},
      {"accessory 0", double(p.accessory[0]), 54},
      {"chain slot 0", double(p.chainSlots[0]), 1},
      {"quick slot 0", double(p.quickSlots[0]), 1},
      {"quick slot 0 item", double(p.GetQuickSlotItem(0)), 3},
      {"money", double(p.GetMoney()), 777},
      {"defeats", double(GetDefeatCounter()), 321},
      {"notice", double(GetTechniqueNotice()), 3},
      {"special progress 1", double(p.GetChainList()->progress[1]), 11},
      {"play time", double(GetPlayTime(1)), 5400},
      {"map point 4 value", double(GetMapPointValue(4)), 5},
      {"event flag 313", double(TestEventFlag(313)), 1},
      {"event flag 312", double(TestEventFlag(312)), 0},
  };
  for (const Row& r : rows) EXPECT_EQ(r.actual, r.expected) << r.what;
  EXPECT_EQ(SaveBlockClampLog(), "");
}

// Loads the hand block and restores it into p, then loads zeros over the block without restoring,
// so every nonzero byte checked below must have been written by the store from p.
TEST_F(SaveBlockTest, StoreWritesTheFieldsWhereTheHandLaidBlockHasThem) {
  CreateSaveBlock();
  CTCharStatus p(kPlayerTypeId, 0);
  const std::vector<uint8_t> hand = HandBlock();
  LoadBlock(hand);
  RestoreStatusFromSaveBlock(0);
  std::vector<uint8_t> zero(kSaveBlockSize, 0);
  LoadBlock(zero);
  ASSERT_TRUE(StoreStatusToSaveBlock());
  const uint8_t* b = GetSaveBlock();
  // Everything the snapshot covers comes back byte for byte (the name, play
  // time, map points and flags are the block's own and were zeroed).
  for (uint32_t at = 540; at < 712; ++at)
    if (at < kPlayTime || at >= kPlayTime + 4) {
      EXPECT_EQ(b[at], hand[at]) << "offset " << at;
    }
  // The possessions take bytes 32 to 539, 508 in all, right up to the HP at 540.
  EXPECT_EQ(std::memcmp(b + 32, hand.data() + 32, 508), 0);
}

// Two passes through the block must agree: p is stored and copied to before, q is restored from
// the block and stored again. Comparing whole blocks covers fields that the single checks do not
// name.
TEST_F(SaveBlockTest, StoreThenRestoreRoundTripsTheStatus) {
  AttachChainTable();
  CreateSaveBlock();
  uint8_t before[kSaveBlockSize];
  {
    // The inner scope destroys p before q is built, so q can get its values only from the block.
    CTCharStatus p(kPlayerTypeId, 0);
    p.AddExp(60), p.AddGrowth(1, 7), p.SetLevel(9), p.hp = 33.25f;
    p.ailmentA = 12, p.ailmentB = 13, p.ailmentC = 14, p.statDownStat = 2, p.statDownAmount = 30;
    p.buffTimer[2] = 99, p.item17Timer = 5, p.regenTimer = 6, p.gaugeRegenTimer = 7;
    p.flags |= kStatusLevelUp | 1u << 30 | 1u << 31;
    // These press on the packed widths: 160 needs all 8 bits of the id, 100 all 7 of the count,
    // and 15 fills the 4 ability bits.
    p.confiscatedId = 160, p.confiscatedCount = 100, p.abilities = 15;
    p.elementLevel[4] = 3, p.proficiency[4] = 300, p.gauge = 300, p.chargeLevel = 2;
    p.GetPossessions()->AddMoney(5000);
    p.GetPossessions()->AddPouchItem(12, 4);
    CountDefeat();
    ASSERT_TRUE(StoreStatusToSaveBlock());
    std::memcpy(before, GetSaveBlock(), kSaveBlockSize);
  }
  CTCharStatus q(kPlayerTypeId, 0);
  EXPECT_EQ(RestoreStatusFromSaveBlock(0), 1);
  ASSERT_TRUE(StoreStatusToSaveBlock());
  EXPECT_EQ(std::memcmp(before, GetSaveBlock(), kSaveBlockSize), 0);
  EXPECT_EQ(q.level, 9);
  EXPECT_EQ(q.hp, 33.25f);
  EXPECT_EQ(q.flags & (1u << 30 | 1u << 31 | kStatusLevelUp), 1u << 30 | 1u << 31 | kStatusLevelUp);
  EXPECT_EQ(SaveBlockClampLog(), "");
  DetachChainTable();
}

// Plain quantities are cut to the nearest bound, such as level 40 to 20 or gauge 4000 to 300.
// References that point nowhere, such as a chain slot, pouch item or quick slot, become 0, the
// empty value.
TEST_F(SaveBlockTest, RestoreClampsWhatIndexesTablesWithOneLinePerField) {
  AttachChainTable();
  CreateSaveBlock();
  CTCharStatus p(kPlayerTypeId, 0);
  // Starting from the sound block, which logs nothing, ties each log line to one of the edits
  // below.
  std::vector<uint8_t> b = HandBlock();
  b[560] = 40;                     // level
  b[561] = 9;                      // element
  Put16(b.data(), 562, 999);       // proficiency 0
  Put16(b.data(), 572, 4000);      // gauge
  b[588] = 7;                      // stat-down stat
  b[591] = 9;                      // element level 1
  b[619] = 12, b[620] = 200;       // chain slot 0 past its category
  Put32(b.data(), 32 + 504, 77);   // storehouse level
  Put16(b.data(), 32 + 186, 300);  // pouch entry 1: an unknown item
  b[32 + 188] = 200;
  // Entry 0 has a count but no item, so the count must be dropped too.
  b[32 + 302 + 2] = 55;        // storehouse entry 0 count
  b[633] = 250;                // quick slot 1 past the pouch
  // The key is 0xF3 = 243 and its high nibble is the category, 15.
  b[712] = 10, b[713] = 0xF3;  // learned entry 0: category 15
  Store({{1, 1}});
  LoadBlock(b);
  RestoreStatusFromSaveBlock(0);
  EXPECT_EQ(p.level, 20);
  EXPECT_EQ(p.element, 5);
  EXPECT_EQ(p.proficiency[0], 300);
  EXPECT_EQ(p.gauge, 300);
  EXPECT_EQ(p.statDownStat, 2);
  EXPECT_EQ(p.elementLevel[1], 3);
  EXPECT_EQ(p.chainSlots[0], 0);
  EXPECT_EQ(p.chainSlots[1], 0);
  EXPECT_EQ(p.GetPossessions()->GetStoreLevel(), 4);
  EXPECT_EQ(p.GetPouchItem(1), 0);
  EXPECT_EQ(p.GetPossessions()->GetStoredCount(0), 0) << "entry 0 holds no item";
  EXPECT_EQ(p.quickSlots[1], 0);
  EXPECT_EQ(p.GetChainList()->Entry(0)[0], 0);
  EXPECT_EQ(Saves().storeLevel, 4) << "upgraded once per saved level";
  const std::string& log = SaveBlockClampLog();
  for (const char* field :
       {"level 40", "element 9", "proficiency 999", "gauge 4000", "stat-down stat 7", "element level 9",
        "chain slot category 12", "storehouse level 77", "pouch item 300", "quick slot 250", "learned chain key 243"})
    EXPECT_NE(log.find(std::string("save block: ") + field), std::string::npos) << field;
  DetachChainTable();
}

// The stored money is the storehouse's, bounded by the storehouse's own caps
// (1000 at level 0, 5000 at level 1), not the possessions' smaller ones: a
// sound deposit comes back whole, only more than the cap is cut.
TEST_F(SaveBlockTest, StoredMoneyKeepsTheStorehouseCapOfItsLevel) {
  // The cases sit on both sides of the caps: at level 0, 1000 is kept and 1001 loses 1; at level
  // 1, 4999 is kept and 7000 falls to 5000.
  const struct Case {
    uint32_t level, saved;
    int32_t restored;
  } cases[] = {{0, 1000, 1000}, {0, 1001, 1000}, {1, 4999, 4999}, {1, 7000, 5000}, {4, 1000000, 1000000}};
  // Bound links reach beyond this test's own objects, so the old ones are kept and bound again at
  // the end; otherwise the storehouse could go on existing for later tests.
  const CTStatusLinks before = GetStatusLinks();
  CTStatusLinks links = before;
  links.storehouseExists = [] { return true; };
  BindStatusLinks(links);
  AttachChainTable();
  CreateSaveBlock();
  CTCharStatus p(kPlayerTypeId, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved);
    std::vector<uint8_t> b = HandBlock();
    Put32(b.data(), 32 + 504, c.level);
    Put32(b.data(), 32 + 4, c.saved);
    Put32(b.data(), 32 + 0, 5000);    // carried money
    Put16(b.data(), 32 + 182, 1);     // pouch entry 0: five of item 1
    b[32 + 184] = 5;
    b[32 + 14] = 3;                   // three copies of technique 3
    LoadBlock(b);
    // Each load marks a fresh snapshot, which is why a restore without force works again on the
    // same p in every round.
    RestoreStatusFromSaveBlock(0);
    EXPECT_EQ(Saves().storeMoney, c.restored);
    EXPECT_EQ(Saves().storeLevel, static_cast<int32_t>(c.level));
    // The rest of the possessions came through with the stored money.
    EXPECT_EQ(p.GetPossessions()->GetMoney(), 5000);
    EXPECT_EQ(p.GetPossessions()->GetStoredMoney(), c.restored);
    EXPECT_EQ(p.GetPouchItem(0), 1);
    EXPECT_EQ(p.GetPouchCount(0), 5);
    EXPECT_EQ(p.GetPossessions()->GetTechnique(3), 3);
  }
  DetachChainTable();
  BindStatusLinks(before);
}

TEST_F(SaveBlockTest, EventFlagsAreBitsOfSixteenWordsAndOutsideNumbersDoNothing) {
  CreateSaveBlock();
  SetEventFlag(511);
  // 511 = 15 * 32 + 31: the last word, 60 bytes in, and its top bit.
  EXPECT_EQ(BlockGet32(GetSaveBlock(), kEventFlags + 60), 1u << 31);
  EXPECT_TRUE(TestEventFlag(511));
  // 512 and -1 lie outside the 16 * 32 flags. The exact word checks below would show a stray bit
  // in the first two words.
  SetEventFlag(512);
  SetEventFlag(-1);
  ClearEventFlag(-1);
  EXPECT_FALSE(TestEventFlag(512));
  EXPECT_FALSE(TestEventFlag(-1));
  SetEventFlag(0);
  SetEventFlag(33);
  EXPECT_EQ(BlockGet32(GetSaveBlock(), kEventFlags), 1u);
  EXPECT_EQ(BlockGet32(GetSaveBlock(), kEventFlags + 4), 2u);
  ClearEventFlag(33);
  EXPECT_FALSE(TestEventFlag(33));
  // Clearing everything also wipes the four bytes after the flags, while the byte just before them
  // must stay, hence the two marks.
  for (int i = 0; i < 4; ++i) GetSaveBlock()[kEventFlagsEnd + i] = 0xEE;
  GetSaveBlock()[kEventFlags - 1] = 0x5A;
  ClearAllEventFlags();
  for (uint32_t at = kEventFlags; at < kSaveBlockSize; ++at) EXPECT_EQ(GetSaveBlock()[at], 0) << at;
  EXPECT_EQ(GetSaveBlock()[kEventFlags - 1], 0x5A);
  // Without a block, setting a flag does nothing and testing one returns false.
  FreeSaveBlock();
  SetEventFlag(3);
  EXPECT_FALSE(TestEventFlag(3));
}

TEST_F(SaveBlockTest, PlayTimeStopsAtTheLastFrameOf999Hours) {
  CreateSaveBlock();
  // One below the limit: the first tick reaches it, the second must leave it. GetPlayTime(0) is a
  // separate count that goes on and shows both ticks.
  BlockSet32(GetSaveBlock(), kPlayTime, kMaxPlayTime - 1);
  TickPlayTime();
  EXPECT_EQ(GetPlayTime(1), kMaxPlayTime);
  TickPlayTime();
  EXPECT_EQ(GetPlayTime(1), kMaxPlayTime);
  EXPECT_EQ(GetPlayTime(0), 2u);
}

// A load sets the snapshot and bonus bits; the restore clears both and sets the restored bit, and
// a second call without force then returns 0.
TEST_F(SaveBlockTest, ARestoreAfterALoadRunsOnceAndTheSecondOnlyGrantsBonuses) {
  CreateSaveBlock();
  CTCharStatus p(kPlayerTypeId, 0);
  LoadBlock(HandBlock());
  EXPECT_EQ(GetSaveBlockFlags() & (kBlockSnapshot | kBlockBonusPending), kBlockSnapshot | kBlockBonusPending);
  const uint32_t words[] = {3};
  image_->SetExtraWords(words, 1);
  EXPECT_EQ(RestoreStatusFromSaveBlock(0), 1);
  EXPECT_EQ(GetSaveBlockFlags() & (kBlockSnapshot | kBlockRestored | kBlockBonusPending), kBlockRestored);
  // A mark: a second restore would put back the 90 of the hand block.
  p.hp = 1;
  EXPECT_EQ(RestoreStatusFromSaveBlock(0), 0);
  EXPECT_EQ(p.hp, 1.0f) << "nothing restored the second time";
  // Pending bonuses are granted by the second call too.
  SetSaveBlockFlags(GetSaveBlockFlags() | kBlockBonusPending);
  EXPECT_EQ(RestoreStatusFromSaveBlock(0), 0);
  EXPECT_EQ(GetSaveBlockFlags() & kBlockBonusPending, 0u);
  EXPECT_EQ(RestoreStatusFromSaveBlock(1), 1) << "force restores again";
}

// States are numbered from 0 and points from 1, so point 4 is state 3 and point 11 is state 10.
// 129 is 0x81: known, with a stored 1 that stands for value 0.
TEST_F(SaveBlockTest, MapPointsFollowTheKnownBitAndTheAlwaysZeroBytes) {
  CreateSaveBlock();
  EXPECT_EQ(GetMapPointState(0), 129);
  EXPECT_EQ(GetMapPointState(13), 0) << "a reset byte that always holds 0";
  EXPECT_EQ(GetMapPointState(28), 0);
  UnlockMapPointsForArea(9);
  EXPECT_EQ(GetMapPointState(14), 0x81);
  EXPECT_EQ(GetMapPointState(15), 0);
  SetMapPointState(3, 0x80);
  // Setting a value keeps the known bit: 0x80 with 5 + 1 gives 0x86.
  SetMapPointValue(4, 5);
  EXPECT_EQ(GetMapPointState(3), 0x86);
  EXPECT_EQ(GetMapPointValue(4), 5);
  EXPECT_TRUE(IsMapPointKnown(4));
  UnlockMapPointsForArea(4);  // byte 17, mark 9
  EXPECT_EQ(GetMapPointState(17), 0x81);
  EXPECT_EQ(GetMapPointState(30), 1);
  UnlockMapPointsForArea(40);  // byte 5 and its partner 16, which stays 0
  EXPECT_EQ(GetMapPointState(5), 0x81);
  EXPECT_EQ(GetMapPointState(16), 0);
  SetMapPointKnown(11);
  EXPECT_EQ(GetMapPointState(10), 0x81);
}

// Codes 4 and 5 take the next unit as their argument, and the pair is kept whole or dropped. After
// 14 letters the code would be unit 15 and its argument would not fit, so both go; a code at the
// very end has no argument and goes too.
TEST_F(SaveBlockTest, NamesStopAtFifteenUnitsAndKeepACodeWithItsArgument) {
  CreateSaveBlock();
  struct Case {
    std::u16string name;
    std::u16string stored;
  } cases[] = {
      {u"ABCDEFGHIJKLMNOPQRST", u"ABCDEFGHIJKLMNO"},
      {std::u16string(u"A\x0004\x0007Z", 4), std::u16string(u"A\x0004\x0007Z", 4)},
      {std::u16string(u"ABCDEFGHIJKLMN\x0005\x0002", 16), u"ABCDEFGHIJKLMN"},
      {std::u16string(u"AB\x0004", 3), u"AB"},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> units(c.name.begin(), c.name.end());
    units.push_back(0);
    ASSERT_TRUE(SetPlayerName(units.data()));
    std::u16string got;
    for (uint32_t i = 0; i < 16; ++i) {
      const uint16_t u = BlockGet16(GetSaveBlock(), 2 * i);
      // A zero ends the name unless it follows code 4 or 5, where it is an argument.
      if (!u && (got.empty() || (got.back() != 4 && got.back() != 5))) break;
      got.push_back(u);
    }
    EXPECT_EQ(got, c.stored);
    EXPECT_EQ(BlockGet16(GetSaveBlock(), 30), 0) << "the last unit ends the name";
  }
  const uint16_t empty[1] = {0};
  EXPECT_FALSE(SetPlayerName(empty));
  EXPECT_FALSE(SetPlayerName(nullptr));
}

// Repeating the same call must not count twice: two SetPowerLock(false) leave a depth of 1, and
// two with true bring it back to 0 and not below.
TEST_F(SaveBlockTest, ThePowerLockTakesAndGivesTheKernelsLockOnce) {
  power::Reset();
  SetPowerLock(false);
  SetPowerLock(false);
  EXPECT_EQ(power::LockDepth(), 1);
  EXPECT_FALSE(IsSuspendAllowed());
  SetPowerLock(true);
  SetPowerLock(true);
  EXPECT_EQ(power::LockDepth(), 0);
  power::Reset();
}

TEST_F(SaveBlockTest, TheMemoryStickIsAskedAgainOnlyWhenTheCallerSaysSo) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / ("save-block-ms-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root);
  hostfs::SetMsRoot(root.string());
  hostfs::SetMemoryStick(hostfs::MemoryStick::kByFolder);
  EXPECT_EQ(IsMemoryStickInserted(0), 1);
  hostfs::SetMemoryStick(hostfs::MemoryStick::kAbsent);  // as --no-memory-stick
  // A present stick is checked again even with argument 0; an absent one stays absent until a call
  // with 1.
  EXPECT_EQ(IsMemoryStickInserted(0), 0);
  hostfs::SetMemoryStick(hostfs::MemoryStick::kByFolder);
  EXPECT_EQ(IsMemoryStickInserted(0), 0) << "not asked again";
  // While suspended, even a call with 1 must not look again, though the folder is there.
  g_powerState.suspendState = 1;
  EXPECT_EQ(IsMemoryStickInserted(1), 0) << "a suspend keeps the last answer";
  g_powerState.suspendState = 0;
  EXPECT_EQ(IsMemoryStickInserted(1), 1);
  std::filesystem::permissions(root, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // A user such as root can write despite the permissions, so the check runs only where the folder
  // is really closed to writing.
  if (::access(root.c_str(), W_OK) != 0) {
    EXPECT_EQ(IsMemoryStickInserted(0), 0) << "a root we cannot write to";
  }
  std::filesystem::permissions(root, std::filesystem::perms::owner_all);
  std::filesystem::remove_all(root);
}

// 0 means there is no result yet, so the loop polls until something else comes back. Codes 15 and
// 0 both end as -1, 12 and 7 come back as they are, and a missing manager or a failed start gives
// kSaveNotStarted.
TEST_F(SaveBlockTest, PollSaveResultTellsASaveThatNeverStartedFromASuccess) {
  struct Case {
    const char* name;
    bool start;  // StartAutoSave first
    bool startFails;
    std::vector<int32_t> results;
    int32_t expected;
  } cases[] = {
      {"no manager", false, false, {}, kSaveNotStarted},
      {"a start that failed", true, true, {}, kSaveNotStarted},
      {"success", true, false, {15}, -1},
      {"code 0", true, false, {0}, -1},
      {"cancelled", true, false, {12}, 12},
      {"an error", true, false, {7}, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSaveStandIn();
    GetSaveStandInScript().startFails = c.startFails;
    GetSaveStandInScript().results = c.results;
    ResetSaveBlockState();
    DestroySaveMng();
    if (c.start) StartAutoSave();
    int32_t r = 0;
    for (int i = 0; i < 5 && r == 0; ++i) r = PollSaveResult();
    EXPECT_EQ(r, c.expected);
    // By the time a result is returned the manager is gone, so later polls answer from the kept
    // result.
    EXPECT_EQ(GetSaveMng(), nullptr);
    EXPECT_EQ(PollSaveResult(), c.expected) << "kept until the next start";
  }
  EXPECT_EQ(GetSaveStandInLog().back(), "GetSaveDataStatusWord");
}

// A changed folder blocks the save with or without a suspend, and the caller learns of it from the
// poll just as it does of a failed start.
TEST_F(SaveBlockTest, SaveAfterTradeSavesTheBlockIntoTheLastSlotOrReportsTheFailedStart) {
  struct Case {
    const char* name;
    bool unchanged, startFails, suspend;
    int32_t poll;
  } cases[] = {
      {"saved", true, false, false, -1},
      {"the start fails", true, true, false, kSaveNotStarted},
      {"the folder changed", false, false, false, kSaveNotStarted},
      {"the folder changed during a suspend", false, false, true, kSaveNotStarted},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSaveStandIn();
    DestroySaveMng();
    CreateSaveBlock();
    GetSaveStandInScript().slotUnchanged = c.unchanged;
    GetSaveStandInScript().startFails = c.startFails;
    GetSaveStandInScript().results = {15};
    g_powerState.suspendState = c.suspend ? 1 : 0;
    SaveAfterTrade();
    g_powerState.suspendState = 0;
    int32_t r = 0;
    for (int i = 0; i < 5 && r == 0; ++i) r = PollSaveResult();
    EXPECT_EQ(r, c.poll);
    if (c.unchanged) {
      EXPECT_EQ(GetSaveStandInLog()[1], "Start 5 5 2816");
    }
  }
}

}  // namespace
