// The main map loader over a field without map packs (parts without models),
// its tables, and the background object's step, draw and door rules.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "NodeModel.h"
#include "WorldParticles.h"
#include "core/PowerState.h"
#include "effects/CMEffectMngImp.h"
#include "effects/scenery/CTEffectWaterFall.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/MainMap.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "tests/field/FreshFieldTest.h"

namespace {

using field::CTBg;

// Fixture for loading one map at a time on a fresh field with a save block. A test that loads
// several maps deletes each field and nulls field_ itself, so the pointer does not outlive its
// object; a test that loads a single map leaves the field to the fixture.
class MainMap : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    WithSaveBlock();
  }
  // The entry number goes into the field position before MakeField because the loader reads it
  // while it builds the map: the entry point, and on map 7 the part shown, are already settled
  // when Make returns.
  COFieldProcImp* Make(uint16_t map, uint16_t entry) {
    holder_.GetFieldPosition()->entryNo = entry;
    return MakeField(map);
  }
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
    // Counts the filled slots from the front, with 8 as the bound, as a check independent of
    // partCount. For map 0 it stops at slot 4, so the four parts must lie side by side from slot
    // 0.
    int32_t parts = 0;
    while (parts < 8 && field::MainMapParts[parts]) ++parts;
    EXPECT_EQ(parts, c.parts);
    // A lower bound, not an equality, because objects the map adds beyond its parts share this
    // list. Map 7, for example, has 3 parts but 7 entries.
    EXPECT_GE(f->GetBackgroundList()->count, uint32_t(c.parts)) << "the parts and the map's extras";
    EXPECT_EQ(field::MainMapParts[0]->handlerMap, int32_t(c.map));
    EXPECT_NE(field::MainMapParts[0]->status, nullptr) << "the map's status object";
    EXPECT_EQ(field::MainMapSky, nullptr) << "no sky in no pack";
    EXPECT_EQ(f->fogRecord != nullptr, c.fog);
    // The current, base and target colours start out equal. Each check reads a different channel
    // from a different copy, so map 0 gives 0.73 from current, 0.84 from base and 1.0 from target.
    // The ambient colours are checked the same way, with alpha expected at 1.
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
  // The last two columns are bit masks over the part index. Map 1's 10 is binary 1010, so parts 1
  // and 3 are switched and posed; map 3's 17 is 10001, parts 0 and 4; map 9 switches part 0 only
  // but poses parts 0 and 3.
  const Case cases[] = {{0, 0, 1, 0}, {1, 1, 10, 10}, {2, 0, 1, 1},  {32, 0, 1, 1}, {3, 3, 17, 1}, {8, 2, 1, 1},
                        {9, 0, 1, 9}, {20, 0, 8, 8},  {22, 1, 0, 0}, {36, 1, 0, 0}, {10, 0, 0, 0}, {81, 0, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    COFieldProcImp* f = Make(c.map, 0);
    EXPECT_EQ(f->GetOverlayList()->count, c.overlays);
    int32_t switched = 0, posed = 0;
    // Packs one flag per part into the masks. This works only while both fields hold 0 or 1, since
    // a larger value would spill into the bit of the next part.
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

// The parts not shown stay in the background list with alpha 0 instead of being removed, so the
// list length is 7 for each entry tried. Entry 5 shows part 2, entries 1, 2 and 7 show part 0, and
// entries 0, 3, 4 and 6 show part 1.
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

// The two distances have different factors: 1200 * 0.4 gives 480 and 40000 * 0.2 gives 8000. The
// amounts stay at 0 and 1, and the red of the fog colour equals map 0's background red.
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
  // The one-part row mixes real maps with 200 and -1, so a number past the tables and a negative
  // one both count as a single part, with no error value for the caller to handle.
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
  // A handler runs only with the switch on and a map inside the tables. Map 200 therefore leaves
  // the phase at 0, and changing the same object to map 0 lets the next step move it to 1.
  on.handlerSwitch = 1;
  on.handlerMap = 200;  // outside the tables: nothing runs
  on.Update();
  EXPECT_EQ(on.handlerPhase, 0);
  on.handlerMap = 0;
  on.Update();
  EXPECT_EQ(on.handlerPhase, 1) << "set also for an empty entry";
  // The step from 60000 still counts on to 60001, and only the step after that returns to 0. Code
  // that indexes or divides by this counter has to allow for 60001.
  on.frameCounter = 60000;
  on.Update();
  EXPECT_EQ(on.frameCounter, 60001);
  on.Update();
  EXPECT_EQ(on.frameCounter, 0);
  EXPECT_FLOAT_EQ(on.wheelAngle, -3.14159265f / 2);
  on.updateResult = 1;
  EXPECT_EQ(on.Update(), 1);
}

// An object built without a model must survive the draw and node calls, because a field without
// map packs is full of them. Move also leaves the texture offset alone when it finds no material
// to scroll.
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
  // With event flag 500 clear, ApplyDoorFlag sets the record from the flag outright. SyncDoorFlag,
  // used below, acts only when the flag differs from the state remembered in doorOpen.
  bg.ApplyDoorFlag(1, 500);
  EXPECT_EQ(record.flags & kHitIgnored, 0u) << "closed: the record collides";
  SetEventFlag(500);
  // The record is set to colliding and doorOpen to open by hand, so they disagree. If SyncDoorFlag
  // wrote to the record without a change of flag, the check after it would catch that.
  record.flags &= ~uint32_t(kHitIgnored);
  bg.doorOpen[1] = 1;
  bg.SyncDoorFlag(1, 500);
  EXPECT_EQ(record.flags & kHitIgnored, 0u) << "unchanged flag: nothing done";
  // Now the remembered state says closed while flag 500 is set, so the sync sees a change, takes
  // the record out of queries and stores 1 in doorOpen.
  bg.doorOpen[1] = 0;
  bg.SyncDoorFlag(1, 500);
  EXPECT_NE(record.flags & kHitIgnored, 0u) << "open: left out of queries";
  EXPECT_EQ(bg.doorOpen[1], 1);
  // The record lives on the stack, so it is taken out of the slot before bg is destroyed; whatever
  // the destructor does with its slots cannot reach it.
  bg.hitSlots[1] = nullptr;
  FreeSaveBlock();
}

}  // namespace

namespace {

// The first step runs the map's init handler and later steps its move handler. The move handler
// follows the flag both ways, so clearing the flag closes the passage again. A new save block per
// map keeps one map's flag out of the next case.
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

// These gates have no one-way latch: state becomes 1 on the step after the flag is set, holds
// there, and drops to 0 on the step after it is cleared. Maps 2 and 32 share flag 461, and maps 20
// and 70 share 476.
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

// Unlike the gates that follow a flag, these run through gateState 0 to 3 once. After the request,
// one step starts the gate, 60 slides bring the timer to 60, slide 61 sets the done flag, and one
// more step sets the defeat flag: 63 steps in all.
TEST(BgHandlers, TimedGatesSlide61TimesThenSetTheirDefeatFlag) {
  struct Case {
    int32_t map, done, request, defeat;
  };
  for (const Case& c :
       {Case{1, 457, 414, 466}, {3, 456, 421, 469}, {8, 462, 420, 468}, {60, 462, 420, 468}, {24, 460, 413, 465}}) {
    SCOPED_TRACE(c.map);
    CreateSaveBlock();
    // Cleared by hand before and after each map, not left to the new save block. Maps 8 and 60
    // share defeat flag 468, so a value left over from map 8 would fail map 60's check that it is
    // still clear.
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
    // The new object has its own gateState but sees the same event flags. The request is still set
    // as well, so the done flag must take precedence: otherwise this gate would be at 1 and
    // sliding again, not at 2 after two steps.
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

namespace {

TEST_F(MainMap, LaterMapsLookUpTheirGimmicksAndPlaceTheirExtras) {
  struct Case {
    uint16_t map, entry;
    std::vector<int32_t> flags;
    std::vector<std::string> names;  // looked up, in this order
    uint32_t overlays, backgrounds;  // list lengths, the parts included
  };
  const Case cases[] = {
      {80, 0, {}, {"gnb_00.vtr", "nm2_close_c.vtc", "nm2_openx_c.vtc", "nm2_close_s.vtc", "nm2_openx_s.vtc"}, 0, 2},
      {63, 0, {}, {"suk_battle.vtc", "suk_kasan.vtr"}, 1, 2},
      {46, 0, {375}, {"tf3_baria.vtc", "tf3_doorx.vtc", "tf3_pnaka.vtr"}, 0, 1 + 5},
      {12, 2, {}, {"shn_main2.vtr", "shn_main2.vtc", "shn_battle.vtc"}, 0, 2},
      {16, 2, {}, {"sdt_main2.vtr", "sdt_main2.vtc"}, 0, 2},
      {44, 0, {}, {"hl_umix2.vtr", "hl_gekyu.vtr", "hl_hansa.vtr"}, 2, 2},
      {29, 0, {}, {"ck3_door.vtc", "ban_main3.vtr", "ban_main4.vtr"}, 0, 3 + 2},
      {61, 0, {}, {"tum_kotou.vtr", "tum_Asima.vtr", "tum_Esima.vtr", "tk1_kobun_01.vtr"}, 0, 1 + 12},
      {26, 0, {416}, {"ss2_ainxx.vtc"}, 0, 1},
      {25, 0, {409}, {"bya_01.vtr", "ck2_battle.vtc", "ck2_door.vtc"}, 0, 2},
      {30, 0, {483, 485}, {"xx_ship2.vtr", "tk1_kobun_02.vtr"}, 0, 3},
      {39, 0, {}, {"tf2_dorup.vtc", "tf2_dordw.vtc"}, 0, 1},
      {48, 0, {}, {"ns2_dorn1.vtc", "ns2_dors2.vtc", "ns2_cdeck.vtc"}, 0, 1},
      {78, 0, {}, {"ck5_kasan.vtr"}, 1, 1},
  };
  // Started before the first load because map 63 creates its two light particles while it loads,
  // and stopped only after the last field is deleted.
  world::WorldParticles particles;
  particles.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.map);
    // The flags must be set before Make, since the loader is what reads them. They are cleared at
    // the end of each case because all the cases share the fixture's one save block.
    for (int32_t flag : c.flags) SetEventFlag(flag);
    std::vector<COFieldProcImp::MapLookup> log;
    // The log is a local of this loop pass, so the pointer is withdrawn straight after the load
    // and no later lookup can write to a vector that is gone.
    COFieldProcImp::SetLookupLog(&log);
    COFieldProcImp* f = Make(c.map, c.entry);
    COFieldProcImp::SetLookupLog(nullptr);
    size_t at = 0;
    // The position is never reset between names, so this checks order and not mere presence. Other
    // lookups may lie in between, but once a name is not found the scan stands at the end and the
    // names after it fail too.
    for (const std::string& name : c.names) {
      while (at < log.size() && log[at].name != name) ++at;
      EXPECT_LT(at, log.size()) << name;
    }
    EXPECT_EQ(f->GetOverlayList()->count, c.overlays);
    EXPECT_EQ(f->GetBackgroundList()->count, c.backgrounds);
    CTBg* p0 = field::MainMapParts[0];
    switch (c.map) {
      case 80:
        ASSERT_NE(p0->linkedObject, nullptr);
        EXPECT_EQ(p0->linkedObject->alpha, 0.0f) << "hidden set piece";
        EXPECT_FLOAT_EQ(p0->linkedObject->rotation.y, 3.14159265f);
        EXPECT_FLOAT_EQ(p0->linkedObject->scale.x, 0.1f);
        EXPECT_TRUE(p0->posedNodeFlag);
        break;
      case 63: {
        // The stage's two lights, made in their glowing step.
        const std::vector<CTParticle*> lights = particles.OfKind(81);
        ASSERT_EQ(lights.size(), 2u);
        for (int i = 0; i < 2; ++i) {
          EXPECT_EQ(lights[i]->m_nTexSet, 51);
          EXPECT_EQ(lights[i]->m_vPosition.x, i == 0 ? -80.0f : 80.0f);
          EXPECT_EQ(lights[i]->m_vPosition.y, -88.0f);
          EXPECT_EQ(lights[i]->m_nPhase, 2);
        }
        break;
      }
      case 46:
        // The five props exist even without their models, and they are the five extra entries in
        // this map's 1 + 5. The gimmick slots stay empty.
        for (int i = 0; i < 5; ++i) {
          EXPECT_EQ(p0->gimmickSlots[i], nullptr);
          EXPECT_NE(p0->propSlots[i], nullptr);
        }
        break;
      case 12:
      case 16:
        // At entry 2 both maps hide part 0 behind a second main model and drop the fog. They
        // differ in the light: map 12 is set to an ambient of 1, while map 16 keeps the value from
        // its environment table.
        EXPECT_EQ(f->fogRecord, nullptr);
        EXPECT_EQ(p0->alpha, 0.0f);
        EXPECT_FLOAT_EQ(f->ambientCurrent.r, c.map == 12 ? 1.0f : field::MapEnvFor(c.map).ambient[0]);
        break;
      case 44:
        // The extra object is kept in slot 7, apart from the counted parts, so a loop bounded by
        // partCount does not reach it. It gets the map number itself so that map 44's handlers can
        // apply to it.
        ASSERT_NE(field::MainMapParts[7], nullptr);
        EXPECT_EQ(field::MainMapParts[7]->alpha, 0.0f) << "hidden unless 367";
        EXPECT_EQ(field::MainMapParts[7]->handlerMap, 44);
        break;
      case 29:
        // The two extra stages sit in slots 3 and 4, but partCount stays 3. Slots 1 to 4 all start
        // hidden, so code that has to switch these stages cannot rely on partCount as its limit.
        EXPECT_EQ(f->partCount, 3);
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(field::MainMapParts[i]->alpha, 0.0f) << i;
        break;
      case 61:
        // Slots 0 to 10 hold eleven objects, and the single linkedObject makes twelve, which
        // agrees with the 1 + 12 entries in the table.
        for (int i = 0; i <= 10; ++i) EXPECT_NE(p0->linkedObjects[i], nullptr) << i;
        ASSERT_NE(p0->linkedObject, nullptr);
        EXPECT_FLOAT_EQ(p0->linkedObject->position.z, -1900.0f);
        break;
      case 26:
        EXPECT_NE(p0->record, nullptr) << "the moving matrix";
        break;
      case 25:
        EXPECT_NE(p0->linkedObject, nullptr);
        break;
      default:
        break;
    }
    delete f;
    field_ = nullptr;
    for (int32_t flag : c.flags) ClearEventFlag(flag);
  }
  particles.Stop();
}

// Loading the map is itself what sets the event flag; no step of the field is needed.
TEST_F(MainMap, MapSeventyNineOpensTheLastSealsWay) {
  Make(79, 0);
  EXPECT_TRUE(TestEventFlag(372));
}

TEST_F(MainMap, SetPiecesByIdAndTheMissingOnes) {
  COFieldProcImp* f = Make(10, 0);
  const uint32_t before = f->GetBackgroundList()->count;
  // Ids 0 and 93 have no set piece of their own but still return an object, so a caller gets no
  // null for an unknown id. Each call adds one entry to the background list, hence the 6 below.
  for (int32_t id : {91, 92, 94, 95, 0, 93}) {
    SCOPED_TRACE(id);
    const VtgVector at{1, 2, 3, 1};
    CTBg* piece = f->CreateSetPieceModel(id, 1, &at);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->model, nullptr) << "no pack: nothing to draw";
    EXPECT_EQ(piece->position.z, 3.0f);
    EXPECT_FLOAT_EQ(piece->scale.y, 0.1f);
    EXPECT_TRUE(piece->litFlag);
    EXPECT_TRUE(piece->posedNodeFlag);
    piece->Update();
    piece->DrawOpaque(nullptr);
  }
  EXPECT_EQ(f->GetBackgroundList()->count, before + 6);
}

}  // namespace

namespace {

TEST_F(MainMap, SceneryGimmicksShareOnePlaceholderAndShipsAreScenery) {
  COFieldProcImp* f = Make(10, 0);
  const uint32_t objects = f->GetObjectList()->count;
  struct Case {
    int32_t id;
    bool scenery;
  };
  for (const Case& c : {Case{765, true},
                        {766, true},
                        {703, true},
                        {769, true},
                        {707, false},
                        {688, false},
                        {660, false},
                        {702, false},
                        {770, false},
                        {-1, false}}) {
    SCOPED_TRACE(c.id);
    // The x position repeats the id, which shows whose request moved the placeholder last. It ends
    // at 769, the last accepted id, so the refused ids after it, from 707 to -1, must leave the
    // placeholder where it was.
    const VtgVector at{float(c.id), 0, 5, 1};
    EXPECT_EQ(f->LoadSceneryGimmick(c.id, &at, 0.5f), c.scenery);
  }
  // Four plain objects without models: the one placeholder, listed once,
  // standing where it was last asked for.
  ASSERT_NE(f->placeholderObject, nullptr);
  EXPECT_EQ(f->GetObjectList()->count, objects + 1);
  EXPECT_EQ(f->placeholderObject->position.x, 769.0f);
  EXPECT_FLOAT_EQ(f->placeholderObject->scale.x, 0.2f);
  EXPECT_FLOAT_EQ(f->placeholderObject->rotation.y, 0.5f);
  EXPECT_EQ(f->CreateMapObject("xx_tento_x"), f->placeholderObject);
  // Ships are their own objects, even without their model.
  const VtgVector at{1, 2, 3, 1};
  // Each ship adds an entry of its own, so the list grows by one for the shared placeholder and
  // two for the ships, three in all.
  EXPECT_TRUE(f->LoadSceneryGimmick(708, &at, 0.0f));
  EXPECT_TRUE(f->LoadSceneryGimmick(709, &at, 0.0f));
  EXPECT_EQ(f->GetObjectList()->count, objects + 3);
}

TEST_F(MainMap, BossStagePiecesByVariant) {
  COFieldProcImp* f = Make(10, 0);
  // Only variant 0 selects the first model; 1, 2 and 255 all fall to the second, so an
  // out-of-range variant still gives a stage. Each call looks up exactly one file and adds a new
  // piece.
  for (uint8_t variant : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(255)}) {
    SCOPED_TRACE(int(variant));
    std::vector<COFieldProcImp::MapLookup> log;
    COFieldProcImp::SetLookupLog(&log);
    const uint32_t before = f->GetBackgroundList()->count;
    const VtgVector at{4, 5, 6, 1};
    CTBg* piece = f->LoadBossStage(variant, &at);
    COFieldProcImp::SetLookupLog(nullptr);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].name, variant == 0 ? "ban_00.vtr" : "ban_01.vtr");
    EXPECT_EQ(f->GetBackgroundList()->count, before + 1);
    EXPECT_TRUE(piece->posedNodeFlag);
    EXPECT_EQ(piece->position.y, 5.0f);
    EXPECT_EQ(piece->scale.x, 1.0f);
    piece->Update();
    piece->DrawOpaque(nullptr);  // no model: nothing drawn
  }
  // The event commands' stage model is the same piece, by the variant the
  // field game picks.
  const uint32_t before = f->GetBackgroundList()->count;
  const VtgVector at{7, 8, 9, 1};
  ::CTObj* made = f->CreateStageModel(1, &at);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(f->GetBackgroundList()->count, before + 1);
  EXPECT_EQ(made->GetPosition()->y, 8.0f);
}

}  // namespace

namespace {

TEST(GuideNodes, TargetsComeFirstAndShortNamesAreSkipped) {
  // Traced by x: node 1 becomes the target, nodes 2 and 5 spawn toward it, node 6 replaces it, and
  // node 7 spawns toward 6. The short name has 14 characters against 15 for the ones used. The
  // last name shows that the prefix need not stand at the very start.
  NodeModel nodes({"CHORUTEN_01_000", "CHORUTEN_01_001", "CHORUTEN_short", "door", "CHORUTEN_01_002", "CHORUTEN_02_000",
                   "xCHORUTEN_02_01"},
                  0, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}, {7, 0, 0}});
  CTBg* part = nodes.MakeBg();
  struct Seen {
    std::vector<float> at, target;
  } seen;
  // Captures nothing and gets its results through the context pointer, so it can be passed as a
  // plain function.
  auto spawn = [](const VtgVector& at, const VtgVector& target, void* context) {
    auto* s = static_cast<Seen*>(context);
    s->at.push_back(at.x);
    s->target.push_back(target.x);
  };
  // The target is both input and output. The scan leaves the last one it found here, so guide
  // nodes in the next part can continue a line begun in this one.
  VtgVector target{0, 0, 0, 1};
  EXPECT_EQ(field::ScanGuideNodes(part, &target, spawn, &seen), 3);
  EXPECT_EQ(seen.at, (std::vector<float>{2, 5, 7}));
  EXPECT_EQ(seen.target, (std::vector<float>{1, 1, 6}));
  EXPECT_EQ(target.x, 6.0f) << "carried to the next part";
  EXPECT_EQ(field::ScanGuideNodes(nullptr, &target, spawn, &seen), 0);
  CTBg bare(nullptr);
  EXPECT_EQ(field::ScanGuideNodes(&bare, &target, nullptr, nullptr), 0);
  delete part;
}

TEST(GuideNodes, TheLoadersSpawnAsksForGuideParticlesAndWritesOnlyWhatWasMade) {
  world::WorldParticles particles;
  particles.Start(1);
  // The first argument becomes the particle's position and the second its offset. The call after
  // Exhaust gets no particle and must return without writing to one, which is why a single guide
  // is expected.
  field::SpawnGuideParticle({1, 2, 3, 1}, {7, 8, 9, 1}, nullptr);
  particles.Exhaust();
  field::SpawnGuideParticle({4, 5, 6, 1}, {0, 0, 0, 1}, nullptr);  // refused: the pools are empty
  const std::vector<CTParticle*> guides = particles.OfKind(11);
  ASSERT_EQ(guides.size(), 1u);
  EXPECT_EQ(guides[0]->m_nTexSet, 25);
  EXPECT_EQ(guides[0]->m_vPosition.x, 1.0f);
  EXPECT_EQ(guides[0]->m_vOffset.x, 7.0f) << "the line start it drifts to";
  EXPECT_EQ(guides[0]->m_vOffset.z, 9.0f);
  particles.Stop();
}

}  // namespace

namespace {

// The effects ask the field for its map parts: shown while their alpha is
// above 0, and node matrices only of nodes a part has.
TEST_F(MainMap, TheEffectsSeeThePartsAndTheirNodes) {
  COFieldProcImp* f = Make(24, 0);
  NodeModel falls({"geyser01", "geyser02"}, 0, {{10, -20, 30}, {40, 0, 0}});
  NodeModel lake({"geyser03"}, 0, {{-5, 0, 7}});
  // The field's own parts are set aside while the test's parts take their slots, and are put back
  // before the test deletes its parts. The global slots thus never point at a deleted object, and
  // the field can later clear the parts it made.
  CTBg* kept[2] = {field::MainMapParts[0], field::MainMapParts[1]};
  CTBg* first = falls.MakeBg();
  CTBg* second = lake.MakeBg();
  field::MainMapParts[0] = first, field::MainMapParts[1] = second;
  COFieldProc* asked = f;
  EXPECT_TRUE(asked->IsMapPartVisible(0));
  const VtgMatrix* node = asked->GetMapPartNodeMatrix(0, "geyser01");
  ASSERT_NE(node, nullptr);
  EXPECT_FLOAT_EQ(node->col[3].x, 10.0f);
  EXPECT_FLOAT_EQ(node->col[3].z, 30.0f);
  EXPECT_FLOAT_EQ(asked->GetMapPartNodeMatrix(1, "geyser03")->col[3].z, 7.0f);
  EXPECT_EQ(asked->GetMapPartNodeMatrix(1, "geyser01"), nullptr) << "not the identity of a missing node";
  EXPECT_EQ(asked->GetMapPartNodeMatrix(0, nullptr), nullptr);
  second->alpha = 0.0f;
  EXPECT_FALSE(asked->IsMapPartVisible(1)) << "a faded part is hidden";
  // Both calls must accept an index that leads to no part. Here -1, 8 and 100 lie outside the
  // eight slots, while 7 is inside them but empty, since map 24 has four parts.
  for (int32_t i : {-1, 7, 8, 100}) {
    EXPECT_FALSE(asked->IsMapPartVisible(i)) << i;
    EXPECT_EQ(asked->GetMapPartNodeMatrix(i, "geyser01"), nullptr) << i;
  }

  // Map 24's geysers take their nodes from the field and erupt where they are.
  auto* effects = static_cast<CMEffectMngImp*>(CreateEffectMngImp(nullptr, nullptr));
  auto* fall = new CTEffectWaterFall(24);
  effects->AddEffect(fall, 66);
  std::vector<VtgVector> at;
  // Counted after the waterfall effect is added, so the loop below sees only the eruptions it
  // creates. The second part's alpha is still 0 from above, which leaves geysers 1 and 2 at x 10
  // and 40.
  const size_t before = effects->CountEffects();
  fall->Update();
  fall->Update();
  for (size_t i = before; i < effects->CountEffects(); ++i) {
    EXPECT_EQ(effects->EffectAt(i)->GetKind(), 78);
    at.push_back(*effects->EffectAt(i)->GetHeldPoint());
  }
  ASSERT_EQ(at.size(), 2u) << "geysers 1 and 2; geyser 3's part is hidden";
  EXPECT_FLOAT_EQ(at[0].x, 10.0f);
  EXPECT_FLOAT_EQ(at[1].x, 40.0f);
  // The effect manager goes first, while the parts its effects took their nodes from still exist.
  DestroyEffectMngImp();

  field::MainMapParts[0] = kept[0], field::MainMapParts[1] = kept[1];
  delete first;
  delete second;
}

}  // namespace
