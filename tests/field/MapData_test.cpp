// The map data holder: pack paths by language and map, event pack names,
// the reservation list against two stacks, the saved state by version and
// the VRAM modes.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/CMBitStream.h"
#include "core/CMHeapMng.h"
#include "core/CMSystemConfig.h"
#include "field/CMMapDataImp.h"
#include "graphics/CMGimMemMngPsp.h"

namespace {

// Each test makes its own holder after SetUp has made the loader and set language 0. No test here
// runs the loader, so the checks read names, flags and recorded state, not the contents of a pack.
class MapData : public ::testing::Test {
 protected:
  void SetUp() override {
    mng_ = std::make_unique<CMLoadMngImp>();
    CMSystemConfig::SetHostLanguage(0);
  }
  // The language is a process-wide setting, so one chosen inside a test's loop would otherwise
  // carry over to the next test.
  void TearDown() override { CMSystemConfig::SetHostLanguage(-1); }
  std::unique_ptr<CMLoadMngImp> mng_;
};

TEST_F(MapData, ResidentPathByLanguageAndMapSuffix) {
  const char* const want[] = {"mapdata/joutyu01.lzs",     "mapdata/joutyu01_usa.lzs", "mapdata/joutyu01_chi.lzs",
                              "mapdata/joutyu01_kor.lzs", "mapdata/joutyu01_bri.lzs", "mapdata/joutyu01_fra.lzs",
                              "mapdata/joutyu01_ger.lzs", "mapdata/joutyu01_ita.lzs", "mapdata/joutyu01_spa.lzs",
                              "mapdata/joutyu01.lzs"};
  // Numbers outside 0 to 8 answer the plain name, the same as language 0.
  EXPECT_STREQ(CMMapDataImp::ResidentPath(9), want[9]);
  EXPECT_STREQ(CMMapDataImp::ResidentPath(-1), want[9]);
  for (int language = 0; language <= 8; ++language) {
    CMSystemConfig::SetHostLanguage(language);
    // The holder is made after the language is set: its resident task already has its name on
    // construction, with no load call in between.
    CMMapDataImp holder;
    EXPECT_STREQ(holder.GetResidentTask()->GetName(), want[language]) << language;
    EXPECT_EQ(holder.GetResidentTask()->GetLoadToVram(), 0);
    EXPECT_EQ(*holder.GetFlags(), 1u << 7);
  }
  // The suffix depends on the map as well as the language. Under language 1, map 23 gives m023_usa
  // but map 24 gives plain m024. The map number is padded to three digits.
  struct Case {
    int language, map;
    const char* path;
  } cases[] = {{1, 23, "mapdata/m023_usa.lzs"}, {1, 24, "mapdata/m024.lzs"},     {0, 23, "mapdata/m023.lzs"},
               {9, 12, "mapdata/m012.lzs"},     {8, 78, "mapdata/m078_spa.lzs"}, {5, 0, "mapdata/m000.lzs"}};
  for (const Case& c : cases) {
    char path[32];
    CMMapDataImp::MapPackPath(c.map, c.language, path, sizeof path);
    EXPECT_STREQ(path, c.path);
    if (c.language > 8) continue;  // the settings hold only the nine languages
    CMSystemConfig::SetHostLanguage(c.language);
    CMMapDataImp holder;
    // The request also records the map and entry in the field position, which is how the next
    // checks can read them before anything has loaded.
    holder.LoadMapPack(c.map, 3);
    EXPECT_STREQ(holder.GetMapTask()->GetName(), c.path);
    EXPECT_EQ(holder.GetFieldPosition()->GetMapNo(), c.map);
    EXPECT_EQ(holder.GetFieldPosition()->GetEntryNo(), 3);
    EXPECT_STREQ(holder.GetEventPackName(), "");
  }
}

TEST_F(MapData, EventPackNamesThatDoNotFitAreRefused) {
  CMMapDataImp holder;
  EXPECT_TRUE(holder.TryLoadEventPack("ev0101"));
  EXPECT_STREQ(holder.GetEventPackName(), "eventpac/ev0101");
  EXPECT_STREQ(holder.GetEventTask()->GetName(), "eventpac/ev0101.lzs");
  // 9 + 22 + 4 = 35 characters fit the task name; one more does not.
  EXPECT_TRUE(holder.TryLoadEventPack(std::string(22, 'a').c_str()));
  // 9 + 23 + 4 = 36 characters. The refusal also clears the pack name that the accepted
  // 22-character request had set, and leaves the event task unqueued.
  EXPECT_FALSE(holder.TryLoadEventPack(std::string(23, 'a').c_str()));
  EXPECT_STREQ(holder.GetEventPackName(), "");
  EXPECT_FALSE(holder.GetEventTask()->IsQueued());
  EXPECT_FALSE(holder.TryLoadEventPack(std::string(200, 'b').c_str()));
}

TEST_F(MapData, PackageSlotsOutsideTheThreeChangeNothing) {
  CMMapDataImp holder;
  // Just a non-null address to compare with; it does not point to a package.
  auto* fake = reinterpret_cast<CMPackage*>(&holder);
  holder.SetTaskPackage(3, fake);
  holder.SetTaskPackage(-1, fake);
  for (int i = -1; i <= 3; ++i) EXPECT_EQ(holder.GetTaskPackage(i), nullptr) << i;
  holder.SetTaskPackage(2, fake);
  EXPECT_EQ(holder.GetTaskPackage(2), fake);
  // Emptied again so that the holder is not destroyed with the fake pointer in a slot.
  holder.SetTaskPackage(2, nullptr);
}

// A reserve stack that logs the calls that change it. Load only remembers the id and Push appends
// it to the levels, so a Load has to come before its Push. GetAt is not logged and answers -1
// above the top.
struct Stack final : CMReserveStack {
  std::vector<int32_t> levels;
  std::vector<std::string>* log;
  const char* name;
  int32_t loaded = -1;
  Stack(std::vector<std::string>* l, const char* n) : log(l), name(n) {}
  int32_t GetAt(int32_t level) override { return level < int32_t(levels.size()) ? levels[size_t(level)] : -1; }
  void PopTo(int32_t level) override {
    log->push_back(std::string(name) + ".PopTo(" + std::to_string(level) + ")");
    // Keeps the entries below the level: PopTo(0) empties the stack, while PopTo(1) on {43} is
    // logged but removes nothing.
    if (level < int32_t(levels.size())) levels.resize(size_t(level));
  }
  void Load(int32_t id) override {
    log->push_back(std::string(name) + ".Load(" + std::to_string(id) + ")");
    loaded = id;
  }
  void Push() override {
    log->push_back(std::string(name) + ".Push()");
    levels.push_back(loaded);
  }
};

TEST_F(MapData, ReservationsKeepMatchingLevelsAndLoadTheRest) {
  CMMapDataImp holder;
  // The result is the number of entries in the list after the call. Both kinds share one list, so
  // the first B entry answers 2.
  EXPECT_EQ(holder.AddReserveA(43), 1);
  EXPECT_EQ(holder.AddReserveA(43), 1) << "music 43 twice stays one entry";
  EXPECT_EQ(holder.AddReserveB(202), 2);
  std::vector<std::string> log;
  Stack music(&log, "bgm"), banks(&log, "se");
  music.levels = {43};
  banks.levels = {100};
  // Music 43 is already at level 0, so that stack is kept up to level 1. The banks hold 100 where
  // 202 is wanted, so they are popped to 0. The cursor stops at 1, the first entry still to be
  // loaded, and PushReserves goes on from there to 2.
  holder.TrimStacks(&music, &banks);
  EXPECT_EQ(holder.GetReserves().cursor, 1);
  holder.PushReserves(&music, &banks);
  EXPECT_EQ(log, (std::vector<std::string>{"bgm.PopTo(1)", "se.PopTo(0)", "se.Load(202)", "se.Push()"}));
  EXPECT_EQ(music.levels, std::vector<int32_t>{43});
  EXPECT_EQ(banks.levels, std::vector<int32_t>{202});
  EXPECT_EQ(holder.GetReserves().cursor, 2);
}

TEST_F(MapData, AnEighteenthReservationIsRefused) {
  CMMapDataImp holder;
  for (int i = 0; i < 17; ++i) EXPECT_EQ(holder.AddReserveB(i), i + 1);
  // Zero means refused, which no accepted call can answer, since the count is then at least 1.
  EXPECT_EQ(holder.AddReserveB(99), 0);
  // Id 5 went in sixth, yet the answer is 17: a repeated id answers the count of the list, not its
  // own place.
  EXPECT_EQ(holder.AddReserveB(5), 17) << "an existing entry still answers";
  EXPECT_EQ(holder.GetReserves().count, 17);
  EXPECT_EQ(holder.GetReserves().entries[16].level, 16);
}

// Player (1, 2, -3), companion (0.5, 0, 4), map 23, entry 2, spare 7, phase 3,
// laid out by hand: 32-bit floats most significant bit first, then 8, 8, 8
// and 2 bits, padded with zero bits.
const std::vector<uint8_t> kPlayer = {0x3F, 0x80, 0, 0, 0x40, 0x00, 0, 0, 0xC0, 0x40, 0, 0};
const std::vector<uint8_t> kCompanion = {0x3F, 0x00, 0, 0, 0x00, 0x00, 0, 0, 0x40, 0x80, 0, 0};
// The phase fills the top two bits of the last byte: 3 shifted left by 6 is 0xC0.
const std::vector<uint8_t> kPosition = {23, 2, 7, 0xC0};

TEST_F(MapData, SavedStateByVersion) {
  std::vector<uint8_t> full = kPlayer;
  full.insert(full.end(), kCompanion.begin(), kCompanion.end());
  full.insert(full.end(), kPosition.begin(), kPosition.end());
  {
    CMMapDataImp holder;
    holder.LoadMapPack(23, 2);
    holder.GetFieldPosition()->SetSpare(7);
    holder.SetPhase(3);
    const float p[3] = {1, 2, -3}, c[3] = {0.5f, 0, 4};
    std::memcpy(holder.GetSavedPlayerPosition(), p, sizeof p);
    std::memcpy(holder.GetSavedCompanionPosition(), c, sizeof c);
    uint8_t out[64] = {};
    CMBitWriter w;
    w.Init(out, sizeof out);
    holder.SaveState(&w);
    // 96 + 96 + 24 + 2 = 218 bits, which Flush rounds up to 28 bytes.
    EXPECT_EQ(w.Flush(), full.size());
    EXPECT_EQ(std::vector<uint8_t>(out, out + full.size()), full);
  }
  // Version 5 holds the player alone, version 6 adds the companion, and versions 9 and 11 have the
  // position block too.
  struct Case {
    uint32_t version;
    bool companion, position;
  } cases[] = {{5, false, false}, {6, true, false}, {9, true, true}, {11, true, true}};
  for (const Case& c : cases) {
    CMMapDataImp holder;
    CMBitReader r;
    // Every version reads the same full bytes, so the count of bytes loaded shows where it
    // stopped: 12, 24 or 28. Fields that a version lacks must stay zero.
    r.Init(full.data(), uint32_t(full.size()));
    holder.LoadState(c.version, &r);
    EXPECT_EQ(holder.GetSavedPlayerPosition()[2], -3.0f);
    EXPECT_EQ(holder.GetSavedCompanionPosition()[2], c.companion ? 4.0f : 0.0f) << c.version;
    // The stream stores three floats per position; the fourth component is 1 whether or not the
    // companion was read.
    EXPECT_EQ(holder.GetSavedCompanionPosition()[3], 1.0f);
    EXPECT_EQ(holder.GetFieldPosition()->GetMapNo(), c.position ? 23 : 0) << c.version;
    EXPECT_EQ(holder.GetPhase(), c.position ? 3 : 0);
    EXPECT_EQ(holder.GetFlag6(), 1);
    EXPECT_EQ(r.BytesLoaded(), c.position ? 28u : c.companion ? 24u : 12u);
  }
}

TEST_F(MapData, VramModeByMap) {
  for (int32_t map : {0, 1, 6, 13, 15, 18, 22, 26, 47, 48, 49, 51, 73, 74, 75, 76, 77})
    EXPECT_EQ(CMMapDataImp::VramModeForMap(map), 2u) << map;
  EXPECT_EQ(CMMapDataImp::VramModeForMap(56), 1u);
  for (int32_t map : {2, 55, 78, 80, 255}) EXPECT_EQ(CMMapDataImp::VramModeForMap(map), 0u) << map;
  CMMapDataImp holder;
  holder.LoadMapPack(56, 0);
  // The mode is static state of the picture memory manager, and LoadMapPack sets it. Going from
  // map 56 to map 80 shows that a later load replaces the mode, also with 0.
  EXPECT_EQ(CMGimMemMngPsp::GetVramMode(), 1u);
  holder.ReleaseMapPacks();
  holder.LoadMapPack(80, 0);
  EXPECT_EQ(CMGimMemMngPsp::GetVramMode(), 0u);
}

TEST_F(MapData, FlagSettersStoreOneForAnyNonZeroByte) {
  CMMapDataImp holder;
  // 0x80 and 2 both have a clear lowest bit, so a setter that masked the value with 1 would store
  // 0 here.
  holder.SetFlag5(0x80);
  holder.SetFlag0(2);
  EXPECT_EQ(holder.GetFlag5(), 1);
  EXPECT_EQ(holder.GetFlag0(), 1);
  EXPECT_EQ(*holder.GetFlags(), (1u << 7) | (1u << 5) | 1u);
  // Bit 7 is set in a fresh holder, so this shows that a zero byte clears it.
  holder.SetFlag7(0);
  EXPECT_EQ(holder.GetFlag7(), 0);
}

}  // namespace
