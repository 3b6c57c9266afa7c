// The main map loader over a field without map packs (parts without models),
// its tables, and the background object's step, draw and door rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/MainMap.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"

namespace {

using field::CTBg;

class MainMap : public ::testing::Test {
 protected:
  void SetUp() override {
    g_powerState.Reset();
    GetFieldGlobals() = FieldGlobals{};
    CreateSaveBlock();
  }
  void TearDown() override {
    delete field_;
    FreeSaveBlock();
    GetFieldGlobals() = FieldGlobals{};
    g_powerState.Reset();
  }
  COFieldProcImp* Make(uint16_t map, uint16_t entry) {
    holder_.GetFieldPosition()->mapNo = map;
    holder_.GetFieldPosition()->entryNo = entry;
    field_ = field::CreateField(0, &holder_);
    return field_;
  }
  CMMapDataImp holder_;
  COFieldProcImp* field_ = nullptr;
};

TEST_F(MainMap, MapsGetTheirPartsEnvironmentAndEntry) {
  struct Case {
    uint16_t map, entry;
    int32_t parts;
    bool fog;
    float background[3], ambient[3], entryPoint[4];
  };
  const Case cases[] = {
      {0, 0, 4, true, {0.73f, 0.84f, 1.0f}, {1.15f, 1.15f, 1.15f}, {70.57f, -0.16f, 526.71f, -0.70f}},
      {7, 3, 3, true, {0, 0, 0}, {0.7f, 0.7f, 0.7f}, {0, 0, 0, 0}},
      {20, 0, 4, false, {0, 0, 0}, {1, 1, 1}, {0, 0, 0, 0}},
      {21, 0, 6, false, {0.5f, 0.5f, 0.6f}, {1, 1, 1}, {0, 0, 0, 0}},
      {71, 0, 1, false, {0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}},
      // Outside the tables: the defaults, one entry at the origin.
      {200, 0, 1, false, {0.5f, 0.5f, 0.6f}, {1, 1, 1}, {0, 0, 0, 0}},
      // An entry beyond the map's count uses the last one.
      {71, 9, 1, false, {0, 0, 0}, {0.25f, 0.25f, 0.25f}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << " entry " << c.entry);
    COFieldProcImp* f = Make(c.map, c.entry);
    EXPECT_EQ(f->partCount, c.parts);
    int32_t parts = 0;
    while (parts < 8 && field::MainMapParts[parts]) ++parts;
    EXPECT_EQ(parts, c.parts);
    EXPECT_GE(f->GetBackgroundList()->count, uint32_t(c.parts)) << "the parts and the map's extras";
    EXPECT_EQ(field::MainMapParts[0]->handlerMap, int32_t(c.map));
    EXPECT_NE(field::MainMapParts[0]->status, nullptr) << "the map's status object";
    EXPECT_EQ(field::MainMapSky, nullptr) << "no sky in no pack";
    EXPECT_EQ(f->fogRecord != nullptr, c.fog);
    EXPECT_FLOAT_EQ(f->backgroundCurrent.r, c.background[0]);
    EXPECT_FLOAT_EQ(f->backgroundBase.g, c.background[1]);
    EXPECT_FLOAT_EQ(f->backgroundTarget.b, c.background[2]);
    EXPECT_FLOAT_EQ(f->ambientCurrent.r, c.ambient[0]);
    EXPECT_FLOAT_EQ(f->ambientBase.b, c.ambient[2]);
    EXPECT_FLOAT_EQ(f->ambientTarget.a, 1.0f);
    for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(f->entryPoint[i], c.entryPoint[i]);
    delete f;
    field_ = nullptr;
    EXPECT_EQ(field::MainMapParts[0], nullptr) << "cleared with the field";
  }
}

TEST_F(MainMap, GimmickTablesSwitchPartsAndAddOverlaysWithoutTheirFiles) {
  struct Case {
    uint16_t map;
    uint32_t overlays;
    int32_t switched, posed;  // bit k: part k
  };
  const Case cases[] = {{0, 0, 1, 0}, {1, 1, 10, 10}, {2, 0, 1, 1},  {32, 0, 1, 1}, {3, 3, 17, 1}, {8, 2, 1, 1},
                        {9, 0, 1, 9}, {20, 0, 8, 8},  {22, 1, 0, 0}, {36, 1, 0, 0}, {10, 0, 0, 0}, {81, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    COFieldProcImp* f = Make(c.map, 0);
    EXPECT_EQ(f->GetOverlayList()->count, c.overlays);
    int32_t switched = 0, posed = 0;
    for (int k = 0; k < f->partCount; ++k) {
      switched |= field::MainMapParts[k]->handlerSwitch << k;
      posed |= field::MainMapParts[k]->posedNodeFlag << k;
    }
    EXPECT_EQ(switched, c.switched);
    EXPECT_EQ(posed, c.posed);
    // Without the pack's collision files no record is made.
    EXPECT_EQ(f->GetHitList()->count, 0u);
    if (c.map == 3) {
      EXPECT_EQ(field::MainMapParts[4]->state, 1);
    }
    delete f;
    field_ = nullptr;
  }
}

TEST_F(MainMap, MapSevenShowsThePartOfItsEntry) {
  struct Case {
    uint16_t entry;
    int32_t shown;
  };
  for (const Case& c : {Case{5, 2}, {1, 0}, {2, 0}, {7, 0}, {0, 1}, {3, 1}, {4, 1}, {6, 1}}) {
    SCOPED_TRACE(c.entry);
    COFieldProcImp* f = Make(7, c.entry);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(field::MainMapParts[k]->alpha, k == c.shown ? 1.0f : 0.0f) << k;
    EXPECT_EQ(f->GetOverlayList()->count, 1u) << "the light overlay";
    EXPECT_EQ(f->GetBackgroundList()->count, 3u + 4u) << "the parts and the four locks";
    delete f;
    field_ = nullptr;
  }
}

TEST_F(MainMap, TheFogRecordTakesScaledDistancesAndKeepsItsAmounts) {
  COFieldProcImp* f = Make(0, 0);
  ASSERT_NE(f->fogRecord, nullptr);
  EXPECT_FLOAT_EQ(f->fogRecord->distance0, 1200 * 0.4f);
  EXPECT_FLOAT_EQ(f->fogRecord->distance1, 40000 * 0.2f);
  EXPECT_EQ(f->fogRecord->amount0, 0.0f);
  EXPECT_EQ(f->fogRecord->amount1, 1.0f);
  EXPECT_EQ(f->fogRecord->color.a, 0.0f);
  EXPECT_FLOAT_EQ(f->fogRecord->color.r, 0.73f);
}

TEST_F(MainMap, PartCountTable) {
  struct Row {
    int32_t parts;
    std::vector<int32_t> maps;
  };
  const Row rows[] = {{2, {35, 62, 63, 64}},
                      {3, {6, 7, 28, 29, 38, 72, 79}},
                      {4, {0, 1, 5, 9, 20, 24, 70, 75}},
                      {5, {3, 14}},
                      {6, {21}},
                      {1, {2, 4, 10, 80, 81, 82, 200, -1}}};
  for (const Row& r : rows)
    for (int32_t m : r.maps) EXPECT_EQ(field::MainMapPartCount(m), r.parts) << "map " << m;
}

TEST(Bg, HandlerSwitchPhasesAndFrameCounter) {
  CTBg off(nullptr);
  off.handlerMap = 0;
  off.Update();
  EXPECT_EQ(off.handlerPhase, 0) << "switch off: no handler phase";
  CTBg on(nullptr);
  on.handlerSwitch = 1;
  on.handlerMap = 200;  // outside the tables: nothing runs
  on.Update();
  EXPECT_EQ(on.handlerPhase, 0);
  on.handlerMap = 0;
  on.Update();
  EXPECT_EQ(on.handlerPhase, 1) << "set also for an empty entry";
  on.frameCounter = 60000;
  on.Update();
  EXPECT_EQ(on.frameCounter, 60001);
  on.Update();
  EXPECT_EQ(on.frameCounter, 0);
  EXPECT_FLOAT_EQ(on.wheelAngle, -3.14159265f / 2);
  on.updateResult = 1;
  EXPECT_EQ(on.Update(), 1);
}

TEST(Bg, NullModelsSkipDrawingAndNodeWork) {
  CTBg bg(nullptr);
  bg.DrawOpaque(nullptr);
  bg.DrawTranslucent(nullptr);
  bg.Move("water");
  bg.SlideNodePair("a", "b", 1, 1);
  bg.RotateNodeDegrees("a", "Z", 90);
  EXPECT_FLOAT_EQ(bg.uvOffset[1], 0.0f) << "no scroll without the material";
}

TEST(Bg, DoorFlagsSwitchTheirHitSlots) {
  CreateSaveBlock();
  CTHitObj record;
  CTBg bg(nullptr);
  bg.hitSlots[1] = &record;
  bg.ApplyDoorFlag(1, 500);
  EXPECT_EQ(record.flags & kHitIgnored, 0u) << "closed: the record collides";
  SetEventFlag(500);
  record.flags &= ~uint32_t(kHitIgnored);
  bg.doorOpen[1] = 1;
  bg.SyncDoorFlag(1, 500);
  EXPECT_EQ(record.flags & kHitIgnored, 0u) << "unchanged flag: nothing done";
  bg.doorOpen[1] = 0;
  bg.SyncDoorFlag(1, 500);
  EXPECT_NE(record.flags & kHitIgnored, 0u) << "open: left out of queries";
  EXPECT_EQ(bg.doorOpen[1], 1);
  bg.hitSlots[1] = nullptr;
  FreeSaveBlock();
}

}  // namespace

namespace {

TEST(BgHandlers, PassageFlagsSwitchHitSlotZero) {
  struct Case {
    int32_t map, flag;
  };
  for (const Case& c : {Case{0, 422}, {7, 428}, {12, 423}, {14, 424}, {32, 427}, {63, 429}, {81, 426}}) {
    SCOPED_TRACE(c.map);
    CreateSaveBlock();
    CTHitObj record;
    CTBg bg(nullptr);
    bg.handlerSwitch = 1;
    bg.handlerMap = c.map;
    bg.hitSlots[0] = &record;
    bg.Update();  // init
    EXPECT_EQ(record.flags & kHitIgnored, 0u);
    SetEventFlag(c.flag);
    bg.Update();  // move
    EXPECT_NE(record.flags & kHitIgnored, 0u) << "open once the flag is set";
    ClearEventFlag(c.flag);
    bg.Update();
    EXPECT_EQ(record.flags & kHitIgnored, 0u);
    bg.hitSlots[0] = nullptr;
    FreeSaveBlock();
  }
}

TEST(BgHandlers, GatesFollowTheirFlag) {
  struct Case {
    int32_t map, flag;
  };
  for (const Case& c : {Case{2, 461}, {5, 471}, {9, 459}, {20, 476}, {70, 476}, {32, 461}}) {
    SCOPED_TRACE(c.map);
    CreateSaveBlock();
    CTBg bg(nullptr);
    bg.handlerSwitch = 1;
    bg.handlerMap = c.map;
    bg.Update();
    bg.Update();
    EXPECT_EQ(bg.state, 0);
    SetEventFlag(c.flag);
    bg.Update();
    EXPECT_EQ(bg.state, 1);
    bg.Update();
    EXPECT_EQ(bg.state, 1);
    ClearEventFlag(c.flag);
    bg.Update();
    EXPECT_EQ(bg.state, 0);
    FreeSaveBlock();
  }
}

}  // namespace

namespace {

TEST(BgHandlers, TimedGatesSlide61TimesThenSetTheirDefeatFlag) {
  struct Case {
    int32_t map, done, request, defeat;
  };
  for (const Case& c :
       {Case{1, 457, 414, 466}, {3, 456, 421, 469}, {8, 462, 420, 468}, {60, 462, 420, 468}, {24, 460, 413, 465}}) {
    SCOPED_TRACE(c.map);
    CreateSaveBlock();
    SetDefeatFlag(c.defeat, false);
    CTBg bg(nullptr);
    bg.handlerSwitch = 1;
    bg.handlerMap = c.map;
    bg.Update();  // no init handler
    bg.Update();
    EXPECT_EQ(bg.gateState[0], 0);
    SetEventFlag(c.request);
    bg.Update();
    EXPECT_EQ(bg.gateState[0], 1);
    EXPECT_TRUE(TestEventFlag(c.request)) << "the request stays set";
    for (int i = 0; i < 60; ++i) bg.Update();
    EXPECT_EQ(bg.gateTimer[0], 60);
    EXPECT_FALSE(TestEventFlag(c.done));
    bg.Update();  // slide 61
    EXPECT_TRUE(TestEventFlag(c.done));
    EXPECT_EQ(bg.gateState[0], 2);
    EXPECT_FALSE(TestDefeatFlag(c.defeat)) << "a step later";
    bg.Update();
    EXPECT_TRUE(TestDefeatFlag(c.defeat));
    EXPECT_EQ(bg.gateState[0], 3);
    // A done gate snaps open on the next visit.
    CTBg again(nullptr);
    again.handlerSwitch = 1;
    again.handlerMap = c.map;
    again.Update();
    again.Update();
    EXPECT_EQ(again.gateState[0], 2);
    SetDefeatFlag(c.defeat, false);
    FreeSaveBlock();
  }
}

}  // namespace
