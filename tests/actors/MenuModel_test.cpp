// The menu model: lists of techniques, their bounds, the demonstration
// without the window shown, the window's closing and the position wrap; the
// discs it keeps and those the field's actors throw, its sphere, its sound
// listener and the window's particle pass, floor and sword.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <memory>
#include <vector>

#include "actors/CTMenuChar.h"
#include "core/CMCallLog.h"
#include "field/CTActorHitsImp.h"
#include "field/CTDiscWorldImp.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/RecordingDiscWorld.h"
#include "field/CTHitObj.h"
#include "field/CTMoonDisc.h"
#include "tests/common/WorldHostStandIn.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "tests/common/RecordingParticleMng.h"
#include "platform/ge/GeImage.h"
#include "rules/CTCharStatus.h"
#include "tests/common/SamplePack.h"
#include "tests/common/SoundMngFake.h"
#include "tests/field/SyntheticRoom.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgPicture.h"

namespace {

using actors::CTMenuModel;

// Every technique is past its cancel time at once, so a list moves on one
// entry a frame; a motion never ends unless asked.
class Model final : public CTMenuModel {
 public:
  Model() : CTMenuModel(nullptr, nullptr, nullptr, nullptr) {}
  float GetMotionPhase() override { return phase; }
  bool IsMotionEnded() override { return ended; }
  // At 1.0 a list advances on every frame; a test that must hold a list on its current entry sets
  // this to 0.
  float phase = 1.0f;
  bool ended = false;
};

std::unique_ptr<Model> Make() { return std::unique_ptr<Model>(new Model); }

TEST(MenuModel, SetupLeavesItIdleVisibleWithItsFlags) {
  auto m = Make();
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
  EXPECT_EQ(m->hidden, 0);
  // Compared through the mask, so flags the constructor may set besides these do not fail the
  // test.
  EXPECT_EQ(m->rec.flags & actors::kMenuModelFlags, actors::kMenuModelFlags);
  EXPECT_EQ(m->motionListLength, 10);
  // Construction gives the left hand shape 1, and RestoreHandShapes is what puts 0 back.
  EXPECT_EQ(m->leftHandShape, 1);
  m->RestoreHandShapes();
  EXPECT_EQ(m->leftHandShape, 0);
}

TEST(MenuModel, AnEmptyListChangesNothingWhileIdleAndEndsARunningList) {
  auto m = Make();
  // The -1 is the terminator, so this list has no entry to start. What follows depends on the
  // state: idle stays as it was, flags included, while a running list is ended.
  const int32_t empty[] = {-1};
  const uint32_t flags = m->rec.flags;
  m->PlayMotionList(empty);
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
  EXPECT_EQ(m->rec.flags, flags);
  const int32_t list[] = {3, 4, -1};
  m->PlayMotionList(list);
  EXPECT_EQ(m->rec.state, actors::kMenuList);
  m->PlayMotionList(empty);
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
  // The root mode is read through its mask, since the other flag bits are not part of what ending
  // a list has to put back.
  EXPECT_EQ(m->rec.flags & actors::AF_ROOT_MODE, 0x20000000u);
  EXPECT_EQ(m->motion.GetSpeedScaleFlag(), 0);
}

TEST(MenuModel, NoEntryAtOrPastTheLengthOrTheEndIsPlayed) {
  struct Case {
    std::vector<int32_t> list;
    int32_t lastChainStep;
  };
  // lastChainStep is the index of the last entry reached. The twelve entries of the first list
  // stop at 9 because a list plays at most ten, {7, -1} stops at 0 and {7, 8, 9, -1} at 2.
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, -1}, 9},  // the eleventh never
      {{7, -1}, 0},                                      // a short list is not read past its end
      {{7, 8, 9, -1}, 2},
  };
  for (const Case& c : cases) {
    auto m = Make();
    // The window has to be shown, because currentTechnique stays -1 without it; struck would then
    // be empty and the range check below would test nothing.
    m->shown = 1;
    // Exactly the list's entries: a read past them is a fault the sanitizers see.
    std::unique_ptr<int32_t[]> list(new int32_t[c.list.size()]);
    for (size_t i = 0; i < c.list.size(); ++i) list[i] = c.list[i];
    m->PlayMotionList(list.get());
    int32_t last = 0;
    std::vector<int32_t> struck;
    // With one entry a frame the longest list is through after about ten frames, so twenty also
    // cover frames in which there is nothing left to play.
    for (int frame = 0; frame < 20; ++frame) {
      m->StateMotionList(m->rec);
      // The highest step seen is kept rather than the final one, so the result does not depend on
      // what chainStep holds after the list is done.
      last = std::max<int32_t>(last, m->chainStep);
      // A technique is noted once for as long as it stays current, and -1, which means none, is
      // passed over.
      if (m->currentTechnique >= 0 && (struck.empty() || struck.back() != m->currentTechnique))
        struck.push_back(m->currentTechnique);
    }
    EXPECT_EQ(last, c.lastChainStep);
    // The list being spent shows as stateStep standing at motionListLength. This holds for a list
    // cut off at the length and for one that met its -1 earlier.
    EXPECT_EQ(m->stateStep, m->motionListLength);
    // In the first list the values equal their indices, so a value above 9 would mean an entry
    // past the length was played.
    for (int32_t t : struck) {
      EXPECT_TRUE(t >= 0 && t <= 9 && t != 10 && t != 11) << t;
    }
  }
}

TEST(MenuModel, WithTheWindowClosedTheListPlaysWithoutAttackWindows) {
  const int32_t list[] = {2, 3, -1};
  for (uint8_t shown : {0, 1}) {
    auto m = Make();
    m->shown = shown;
    m->phase = 0.0f;  // stays on the first entry
    m->PlayMotionList(list);
    m->StateMotionList(m->rec);
    // Only the technique depends on the window: the first entry, 2, becomes current when it is
    // shown and -1 remains when it is not. The list state is entered either way.
    EXPECT_EQ(m->currentTechnique, shown ? 2 : -1) << int(shown);
    EXPECT_EQ(m->rec.state, actors::kMenuList);
  }
}

TEST(MenuModel, TheWindowClosesSixtyPercentAFrameAndHidesOnTheFirstStepUnderAPixel) {
  auto m = Make();
  m->shown = 1;
  // Thirty steps are enough for the easing to come within a thousandth of a pixel of the open
  // edges, 50 and 214.
  for (int i = 0; i < 30; ++i) m->StepWindow();
  EXPECT_NEAR(m->viewRect[1], 50.0f, 1e-3f);
  EXPECT_NEAR(m->viewRect[3], 214.0f, 1e-3f);
  m->shown = 0;
  int frames = 0;
  // StepWindow returns false on the step that hides the window, so frames counts the steps before
  // that one. The bound of 20 ends the test if it never closes.
  while (m->StepWindow()) {
    ++frames;
    ASSERT_LT(frames, 20);
  }
  float y0 = 50.0f, expectedFrames = 0;
  // The same easing worked out by hand towards the middle, 132. From 50 the steps are 49.2, 19.68,
  // 7.87, 3.15, 1.26 and 0.50, so five frames count and the sixth hides. The sixth step is still
  // added to y0 before the break, which is why the edge ends near 131.66 and not at 132.
  while (true) {
    const float step = (132.0f - y0) * 0.6f;
    y0 += step;
    if (std::fabs(step) < 1.0f) break;
    ++expectedFrames;
  }
  EXPECT_EQ(frames, int(expectedFrames));
  EXPECT_EQ(m->hidden, 1);
  EXPECT_NEAR(m->viewRect[1], y0, 1e-3f);
}

TEST(MenuModel, APositionPastTheWrapComesBackWithTheFocusAndTheTrails) {
  struct Case {
    float x, z, wantX, wantZ;
  };
  // A coordinate at or beyond 4000 either way has 4000 taken off towards zero, and the axes wrap
  // separately. So -4000.5 becomes -0.5 while its z of 10 stays, exactly 4000 becomes 0, and 3999
  // is left alone.
  for (const Case& c : {Case{-4000.5f, 10.0f, -0.5f, 10.0f}, Case{4000.0f, -4001.0f, 0.0f, -1.0f},
                        Case{3999.0f, 0.0f, 3999.0f, 0.0f}}) {
    auto m = Make();
    const int32_t list[] = {1, -1};
    m->phase = 0.0f;
    m->PlayMotionList(list);
    m->position.x = c.x, m->position.z = c.z;
    m->focus = {c.x, 0, c.z, 0};
    // The focus and the eight trail pairs start on the model and must shift by the same amount. If
    // they stayed behind, the camera would have to chase the model across 4000 units and the trail
    // would stretch over that gap.
    for (int i = 0; i < 8; ++i) m->trailBase[i] = m->trailTip[i] = {c.x, 0, c.z, 0};
    m->StateMotionList(m->rec);
    EXPECT_FLOAT_EQ(m->position.x, c.wantX);
    EXPECT_FLOAT_EQ(m->position.z, c.wantZ);
    EXPECT_FLOAT_EQ(m->focus.x, c.wantX);
    EXPECT_FLOAT_EQ(m->focus.z, c.wantZ);
    for (int i = 0; i < 8; ++i) {
      EXPECT_FLOAT_EQ(m->trailBase[i].x, c.wantX);
      EXPECT_FLOAT_EQ(m->trailTip[i].z, c.wantZ);
    }
  }
}

TEST(MenuModel, TheCameraFollowsTheWindowAndTheFloorFollowsTheModelInWholeTiles) {
  auto m = Make();
  // The open edges are set by hand, so the expected extents need no stepping: 214 - 50 gives the
  // 164 pixels used for winY1, and the width gives 188 for winX1.
  m->viewRect[1] = 50.0f, m->viewRect[3] = 214.0f;
  VtgCameraDesc c{};
  m->FillCamera(&c);
  EXPECT_FLOAT_EQ(c.winX1, 188.0f * 0.0047f * 1.8f);
  EXPECT_FLOAT_EQ(c.winX0, -c.winX1);
  EXPECT_FLOAT_EQ(c.winY1, 164.0f * 0.005f * 1.8f);
  EXPECT_FLOAT_EQ(c.scrX0, 292.0f);
  EXPECT_FLOAT_EQ(c.scrY1, 214.0f);
  EXPECT_FLOAT_EQ(c.offsetX, 1796.0f);
  EXPECT_FLOAT_EQ(c.offsetY, 1904.0f);
  struct Case {
    float px, pz, x, z;
  };
  // Tiles measure 25 by 50, and tile (0, 0) lies two tiles before the one the model stands on. At
  // x 24.9 that is still -50, at 25 it moves to -25. The case at -0.5 needs rounding down, giving
  // -75; cutting towards zero would give -50.
  for (const Case& k : {Case{0, 0, -50, -100}, Case{24.9f, 49.9f, -50, -100}, Case{25.0f, 50.0f, -25, -50},
                        Case{-0.5f, -0.5f, -75, -150}}) {
    m->position.x = k.px, m->position.z = k.pz;
    float x, z;
    m->FloorTile(0, 0, &x, &z);
    EXPECT_FLOAT_EQ(x, k.x) << k.px;
    EXPECT_FLOAT_EQ(z, k.z) << k.pz;
  }
  // Back to the origin, as the last case left the model at -0.5. Tile (8, 7) then lies at 8 * 25 -
  // 50 = 150 and 7 * 50 - 100 = 250.
  m->position = {0, 0, 0, 0};
  float x, z;
  m->FloorTile(8, 7, &x, &z);
  EXPECT_FLOAT_EQ(x, 150.0f);
  EXPECT_FLOAT_EQ(z, 250.0f);
}

TEST(MenuModel, TheCameraFocusFollowsThePositionAFifthAFrame) {
  auto m = Make();
  m->position = {10.0f, 0.0f, -20.0f, 0.0f};
  // The root position agrees with the position in x and z, so both name the same target. Starting
  // from 0, a fifth of 10 is 2 and a fifth of -20 is -4.
  m->rec.rootPos = {10.0f, -9.0f, -20.0f, 1.0f};
  VtgVector eye, look;
  m->StepCamera(&eye, &look);
  EXPECT_FLOAT_EQ(m->focus.x, 2.0f);
  EXPECT_FLOAT_EQ(m->focus.z, -4.0f);
  EXPECT_FLOAT_EQ(look.y, m->focus.y - 8.0f);
  EXPECT_FLOAT_EQ(eye.z, m->focus.z - 80.0f);
}

TEST(MenuModel, TheEndOfTheMotionReturnsToIdle) {
  auto m = Make();
  const int32_t list[] = {1, 2, -1};
  // Phase 0 keeps the cancel time from moving the list on, so the ended motion alone causes the
  // change. Entry 2 is still waiting, yet the model goes idle instead of playing it.
  m->phase = 0.0f;
  m->PlayMotionList(list);
  m->ended = true;
  m->StateMotionList(m->rec);
  EXPECT_EQ(m->rec.state, actors::kMenuIdle);
}

// Stands in for the field around the actors: a hit registry, an overlay list that receives field
// discs, a host that leads to that list and a recording disc world. A test must create its actors
// after SetUp, which is what binds these.
class MenuDiscs : public ::testing::Test {
 protected:
  void SetUp() override {
    SetActorHits(GetFieldActorHits());
    host.useField = false;
    host.overlays = &overlays;
    field::SetWorldHost(&host);
    actors::SetDiscWorld(&world);
  }
  void TearDown() override {
    // The overlays are emptied while the host and the disc world are still bound, so a disc being
    // destroyed can still reach them. The object's address is taken before Erase, since the node
    // holding it is gone afterwards.
    while (!overlays.Empty()) {
      field::CTObj* o = overlays.First()->value.get();
      overlays.Erase(overlays.First());
      delete o;
    }
    // The globals point at members of this fixture and are cleared before those members are
    // destroyed with it.
    actors::SetDiscWorld(nullptr);
    field::SetWorldHost(nullptr);
    SetActorHits(nullptr);
  }
  // Gives null past the end of the list. The cast is unchecked, so the list may hold nothing but
  // moon discs at the index asked for.
  static field::CTMoonDisc* Disc(ObjList& list, int32_t i = 0) {
    ObjList::Node* n = list.First();
    for (; i > 0 && n != list.End(); --i) n = n->next.get();
    return n == list.End() ? nullptr : static_cast<field::CTMoonDisc*>(n->value.get());
  }
  static ObjList& Objects(Model& m) { return *static_cast<ObjList*>(m.menuObjects); }
  // Registry records that still take part and belong to owner.
  int32_t ActiveOf(const void* owner) {
    int32_t n = 0;
    for (HitObjList::Node* r = registry.list.First(); r != registry.list.End(); r = r->next.get())
      if (r->value.get()->ownerObject == owner && r->value.get()->flags) ++n;
    return n;
  }
  room::Registry registry;
  ObjList overlays;
  field::CTWorldHostStandIn host;
  RecordingDiscWorld world;
};

// An actor of the field with a phase of its own.
class Swinger final : public actors::CTValObj {
 public:
  Swinger() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  float GetMotionPhase() override { return phase; }
  // Past 0.2, where the disc window of technique index 120 opens, so a swing of that technique
  // throws without the phase being changed.
  float phase = 0.25f;
};

TEST_F(MenuDiscs, AShownListKeepsItsDiscUnlitWithItsWavesAndAHiddenOneThrowsNone) {
  // Technique index 120 opens its disc window at phase 0.2 and is not done
  // before 0.6, so the list stays on it.
  const int32_t list[] = {120, -1};
  for (uint8_t shown : {1, 0}) {
    SCOPED_TRACE(int(shown));
    auto m = Make();
    m->shown = shown;
    // Between the opening at 0.2 and the end at 0.6, so both frames fall in the same open window.
    m->phase = 0.25f;
    m->PlayMotionList(list);
    m->StateMotionList(m->rec);
    m->StateMotionList(m->rec);  // one disc per window
    // The disc belongs to the model's object list once thrown, and no pointer to it remains in
    // heldDisc.
    EXPECT_EQ(m->heldDisc, nullptr);
    EXPECT_TRUE(overlays.Empty()) << "the model's discs stay in its window";
    ASSERT_EQ(Objects(*m).count, shown ? 1u : 0u);
    if (!shown) continue;
    field::CTMoonDisc* d = Disc(Objects(*m));
    EXPECT_EQ(d->unlit, 1);
    EXPECT_EQ(d->childList, &Objects(*m));
    EXPECT_EQ(d->kind, 11);
    EXPECT_EQ(d->owner, m.get());
    // Its waves join it there, not the field's overlays.
    d->Update();
    EXPECT_EQ(Objects(*m).count, 2u);
    EXPECT_EQ(Disc(Objects(*m), 1)->kind, 12);
    EXPECT_TRUE(overlays.Empty());
  }
}

TEST_F(MenuDiscs, AFieldActorsDiscGoesToTheOverlaysWithTheKindAndScaleOfItsTechnique) {
  struct Case {
    int32_t window, index, kind;
    VtgVector scale;
  };
  // Indices 120 to 149 throw kind 11 with the larger scale and the others here kind 10. The pairs
  // 119 and 120, and 149 and 150, sit on either side of the two bounds.
  const Case cases[] = {
      {0, 5, 10, {0.1f, 0.1f, 0.2f, 0}},
      {3, 119, 10, {0.1f, 0.1f, 0.2f, 0}},
      {1, 120, 11, {0.3f, 0.3f, 0.4f, 0}},
      {2, 149, 11, {0.3f, 0.3f, 0.4f, 0}},
      {0, 150, 10, {0.1f, 0.1f, 0.2f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    auto a = std::make_unique<Swinger>();
    // The disc's element is looked up through the status. The test owns it, and deletes it and
    // clears the pointer before the actor is destroyed.
    a->status = new CTCharStatus(1, 0);
    void* thrown = a->ThrowMoonDisc(c.window, c.index);
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(a->heldDisc, nullptr);
    // The overlays keep the discs of earlier cases, so the new one is looked for at the end.
    field::CTMoonDisc* d = Disc(overlays, int32_t(overlays.count) - 1);
    ASSERT_EQ(d, thrown);
    EXPECT_EQ(d->kind, c.kind);
    EXPECT_FLOAT_EQ(d->scale.x, c.scale.x);
    EXPECT_FLOAT_EQ(d->scale.z, c.scale.z);
    EXPECT_EQ(d->slot, c.window);
    EXPECT_EQ(d->owner, a.get());
    // TechniqueElement takes a number one higher than the index, so index 5 is looked up as 6.
    EXPECT_EQ(d->element, a->status->TechniqueElement(c.index + 1));
    EXPECT_EQ(d->childList, nullptr);
    delete a->status;
    a->status = nullptr;
  }
  // A swing of index 120 throws through its attack window as well.
  auto s = std::make_unique<Swinger>();
  // The count before the throw is also the index the new disc will have.
  const uint32_t before = overlays.count;
  s->UpdateAttackWindows(120, 0);
  ASSERT_EQ(overlays.count, before + 1);
  EXPECT_EQ(Disc(overlays, int32_t(before))->kind, 11);
}

TEST_F(MenuDiscs, AWaveWhoseThrowerWentFliesOff) {
  auto a = std::make_unique<Swinger>();
  a->ThrowMoonDisc(0, 120);
  field::CTMoonDisc* d = Disc(overlays);
  d->Update();
  EXPECT_EQ(d->state, 1) << "it follows the blade while the window is open";
  // The overlays hold the disc, so it outlives its thrower. State 1 is expected before and after,
  // which leaves the falling alpha to show that it has let go.
  a.reset();
  d->Update();
  EXPECT_EQ(d->state, 1);
  EXPECT_LT(d->alpha, 1.0f) << "it fades as it flies";
}

TEST_F(MenuDiscs, DestructionFreesTheDiscsAndTheSphereAtOnce) {
  auto m = Make();
  void* sphere = m->hitSphere;
  ASSERT_NE(sphere, nullptr);
  EXPECT_EQ(static_cast<CTHitObj*>(sphere)->hitCallback, nullptr) << "nothing strikes it";
  EXPECT_EQ(ActiveOf(m.get()), 1);
  const int32_t list[] = {120, -1};
  m->shown = 1;
  m->phase = 0.25f;
  m->PlayMotionList(list);
  m->StateMotionList(m->rec);
  ASSERT_EQ(Objects(*m).count, 1u);
  // The reference turns false once the disc is deleted, so it can be tested after the model is
  // gone, where a plain pointer could not tell.
  field::ObjRef disc(Disc(Objects(*m)));
  // Kept for its address only. The loop below compares it and the sphere's address with what the
  // registry still lists and never reads through either.
  const Model* gone = m.get();
  m.reset();
  EXPECT_FALSE(disc) << "the kept disc went with the model";
  EXPECT_EQ(world.freed, 1);
  bool listed = false;
  for (HitObjList::Node* r = registry.list.First(); r != registry.list.End(); r = r->next.get())
    if (r->value.get() == sphere || r->value.get()->ownerObject == gone) listed = true;
  EXPECT_FALSE(listed) << "the registry holds no record of it";
}

// An actor that counts the blows its sphere takes.
class Struck final : public actors::CTValObj {
 public:
  Struck() : actors::CTValObj(nullptr, nullptr, nullptr, 0) {}
  void TakeHit(void*) override { ++blows; }
  int32_t blows = 0;
};

TEST_F(MenuDiscs, TheModelsSphereTakesNoBlowsAndLeavesTheOthersTheirs) {
  auto other = std::make_unique<Struck>();
  auto m = Make();  // made last: its sphere's missing handler must not end the others'
  EXPECT_EQ(static_cast<CTHitObj*>(m->hitSphere)->hitCallback, nullptr);
  auto* r = static_cast<CTHitObj*>(other->hitSphere);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->hitCallback, nullptr);
  // The handler is called directly with the record's owner, through which it finds the actor to
  // strike, so no real collision has to be set up.
  r->hitCallback(nullptr, r->ownerObject);
  EXPECT_EQ(other->blows, 1);
}

TEST_F(MenuDiscs, OnlyAFieldActorsWaveStrikesTheFieldsObjects) {
  // A field object whose sphere every wave reaches.
  auto target = std::make_unique<Struck>();
  auto* r = static_cast<CTHitObj*>(target->hitSphere);
  ASSERT_NE(r, nullptr);
  r->kind = 3;  // taken by the masks of either side
  r->radius = 10000.0f;
  // The variable hides the namespace of the same name in this scope, but field:: below still works
  // because the lookup before a :: ignores variables.
  auto field = std::make_unique<Swinger>();
  field->ThrowMoonDisc(0, 120);
  Disc(overlays)->Update();
  EXPECT_GT(target->blows, 0) << "the fixture's target can be struck";
  // The field wave came first to prove the target can be struck at all; without that, a count of 0
  // for the menu's wave would prove nothing.
  target->blows = 0;
  auto m = Make();
  auto* kept = static_cast<field::CTMoonDisc*>(m->ThrowMoonDisc(0, 120));
  ASSERT_NE(kept, nullptr);
  // The test takes the disc over, so heldDisc is cleared to leave the model no claim on it. Being
  // declared after m, own is destroyed first.
  std::unique_ptr<field::CTMoonDisc> own(kept);
  m->heldDisc = nullptr;
  ASSERT_EQ(kept->kind, 11);
  kept->Update();
  EXPECT_EQ(target->blows, 0) << "the menu's waves play in its window";
}

TEST_F(MenuDiscs, TheListenerStandsAHundredBelowTheModelFacingNorth) {
  SetSoundMng(new CMSoundMngFake);
  CMCallLog log;
  GetSoundMngFake()->log = &log;
  auto m = Make();
  m->position = {10.0f, -5.0f, 30.0f, 1.0f};
  m->phase = 0.0f;
  const int32_t list[] = {1, -1};
  m->PlayMotionList(list);
  // Y grows downwards, so a hundred below -5 is 95. Starting a list places the listener once, and
  // a frame of the list places it once more.
  EXPECT_EQ(log.Text(), "SetListener(10,95,30,0)");
  log.Clear();
  m->position.x = 12.0f;
  m->StateMotionList(m->rec);
  EXPECT_EQ(log.Text(), "SetListener(12,95,30,0)");
  delete GetSoundMng();
  SetSoundMng(nullptr);
}

#ifdef VOSK_SAMPLE_FILES

// Pixels other than the clear colour, and how many of them lie outside the rectangle.
struct Drawn {
  uint32_t inside = 0, outside = 0;
};
// Sorts the drawn pixels of a 480 by 272 frame by whether they fall in the rectangle. A pixel
// drawn in exactly the clear colour counts as not drawn.
Drawn Count(const ge::Image& image, const float rect[4]) {
  Drawn d;
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = 0; x < 480; ++x) {
      const uint8_t* p = &image.rgba[(y * 480 + x) * 4];
      if (p[0] == 0x20 && p[1] == 0x20 && p[2] == 0x30) continue;
      // One pixel of slack is allowed on each side for rounding at the edges: with a left edge of
      // 292, column 291 still counts as inside and 290 does not.
      const bool in = x + 1 >= rect[0] && x <= rect[2] + 1 && y + 1 >= rect[1] && y <= rect[3] + 1;
      ++(in ? d.inside : d.outside);
    }
  return d;
}

// The hero and the player's sword from the built resident pack, the floor's
// picture from its pictures twin in the field's picture list.
class MenuModelRender : public MenuDiscs {
 protected:
  void SetUp() override {
    // The base comes first because the player made below is an actor and needs the registry and
    // the host bound.
    MenuDiscs::SetUp();
    ASSERT_TRUE(resident.package);
    ASSERT_TRUE(pictures.package);
    hero = static_cast<VtgModelFile*>(resident.Find("sin_00.vtr"));
    ASSERT_NE(hero, nullptr);
    VtgModelFile__BindTextures(hero, nullptr, 0);
    player = std::make_unique<actors::CTValObj>(nullptr, resident.package.get(), nullptr, 0);
    ASSERT_TRUE(player->SetSword(0));
    ASSERT_NE(player->sword.model, nullptr);
  }
  // A frame with the pictures published, the model drawn at the focus given.
  ge::Image Render(CTMenuModel& m, const VtgVector& focus) {
    drawtest::Frame frame{mem};
    FreshTextures(frame.ctx);
    ge::Image image;
    {
      // The list lives only in this scope. The frame is rendered into image before it ends, while
      // the pictures the draw refers to still exist, and the host's pointer is cleared before the
      // list goes.
      CMPictureList list;
      list.LoadPackage(pictures.package.get());
      CMPictureList::PublishTextures();
      host.pictures = &list;
      // Fixing the focus gives two renders the same starting view, so they can be compared pixel
      // by pixel.
      m.focus = focus;
      m.Draw(frame.ctx, 1.0f);
      image = frame.Render();
      host.pictures = nullptr;
    }
    // Dropping the allocators and the texture manager lets the next call publish its pictures from
    // a fresh start.
    Pict__SetAllocators(nullptr, nullptr);
    CMTextureMng::Destroy();
    return image;
  }
  // Declared before player, so it is destroyed after it; the player's sword comes from this pack.
  const testutil::SamplePack resident{VOSK_SAMPLE_FILES, "joutyu01_usa.lzs"};
  const testutil::SamplePack pictures{VOSK_SAMPLE_FILES, "joutyu01_usa_tex.lzs"};
  VtgModelFile* hero = nullptr;
  std::unique_ptr<actors::CTValObj> player;
  getest::Guest mem;
};

// The grid's green over the clear colour, added.
bool IsGrid(const uint8_t* p) { return p[1] > p[0] + 80 && p[1] > p[2] + 80; }

TEST_F(MenuModelRender, TheHeroShowsInsideTheOpenWindowAndNothingOnceItIsHidden) {
  std::unique_ptr<CTMenuModel> m(new CTMenuModel("sin_00.vtr", "sin", resident.package.get(), player.get()));
  ASSERT_EQ(m->model, hero);
  EXPECT_EQ(m->sword.model, player->sword.model) << "the player's sword";
  EXPECT_FLOAT_EQ(m->bladeTip.y, player->bladeTip.y) << "and its reach";
  m->shown = 1;
  for (int i = 0; i < 30; ++i) m->StepWindow(), m->Update();
  const VtgVector focus = m->focus;
  const ge::Image open = Render(*m, focus);
  // Written only when the variable names a directory, for looking at the frame by eye; the checks
  // do not depend on it.
  if (const char* dir = std::getenv("VOSK_ACTOR_FRAMES")) ge::WritePng(std::string(dir) + "/menu.png", open, nullptr);
  const Drawn shown = Count(open, m->viewRect);
  EXPECT_GT(shown.inside, 100u);
  EXPECT_EQ(shown.outside, 0u);
  // The floor's lines lie under the model, in the lower half of the window.
  uint32_t grid = 0, gridAbove = 0;
  const uint32_t middle = uint32_t((m->viewRect[1] + m->viewRect[3]) * 0.5f);
  for (uint32_t y = 0; y < 272; ++y)
    for (uint32_t x = 0; x < 480; ++x)
      if (IsGrid(&open.rgba[(y * 480 + x) * 4])) ++(y >= middle ? grid : gridAbove);
  EXPECT_GT(grid, 200u);
  EXPECT_LT(gridAbove, grid);
  // The sword: the same frame without it differs where the blade was.
  m->sword.shown = 0;
  const ge::Image bare = Render(*m, focus);
  m->sword.shown = 1;
  uint32_t differ = 0;
  for (size_t i = 0; i < open.rgba.size(); i += 4)
    if (open.rgba[i] != bare.rgba[i] || open.rgba[i + 1] != bare.rgba[i + 1] || open.rgba[i + 2] != bare.rgba[i + 2])
      ++differ;
  EXPECT_GT(differ, 20u);
  m->shown = 0;
  // Closing from fully open takes six steps, so ten are enough.
  for (int i = 0; i < 10; ++i) m->StepWindow();
  ASSERT_EQ(m->hidden, 1);
  // With the whole screen as the rectangle, a drawn pixel anywhere counts as inside, so 0 means an
  // untouched frame.
  const float all[4] = {0, 0, 480, 272};
  EXPECT_EQ(Count(Render(*m, focus), all).inside, 0u);
}

TEST_F(MenuModelRender, TheWindowStepsItsParticlesUnderItsCameraThenItsDiscs) {
  CMCallLog log;
  BindRecordingParticleMng(&log);
  CMParticleMng::Create(nullptr, 0, nullptr, nullptr, nullptr, 16);
  world.log = &log;
  std::unique_ptr<CTMenuModel> m(new CTMenuModel("sin_00.vtr", "sin", resident.package.get(), player.get()));
  m->shown = 1;
  // Drops whatever building the model logged, so the text holds the calls of one Draw.
  log.Clear();
  Render(*m, m->focus);
  // The order matters: the screen matrix must be the window's before the particles are stepped and
  // drawn, and the draw flag is raised only around the update.
  EXPECT_EQ(log.Text(),
            "SetScreenMatrix Particles.SetDrawFlag(1) Particles.Update Particles.SetDrawFlag(0) "
            "Particles.SetDrawMode Particles.Draw3DPass4 StepObjects");
  // The particles project as the window's camera does: the look point to
  // the middle of the window, moved by the window's offset, from the
  // screen's centre.
  const VtgMatrix& s = world.screen;
  const VtgVector look{m->focus.x, m->focus.y - 8.0f, m->focus.z, 1.0f};
  VtgVector p;
  VtgMath__MtxApplyVec4(&p, &s, &look);
  // A positive w puts the look point in front of the camera, which the division below relies on.
  ASSERT_GT(p.w, 0.0f);
  const float x0 = m->viewRect[0], y0 = m->viewRect[1], x1 = m->viewRect[2], y1 = m->viewRect[3];
  EXPECT_NEAR(p.x / p.w, (x0 + x1) * 0.5f - 12.0f - 240.0f, 1.0f);
  EXPECT_NEAR(p.y / p.w, (y0 + y1) * 0.5f - 8.0f - 136.0f, 1.0f);
  // Without a sword nothing of the window is drawn, not even its particles.
  log.Clear();
  m->sword.model = nullptr;
  Render(*m, m->focus);
  EXPECT_EQ(log.Text(), "");
  // The log is local to this test while the world belongs to the fixture and outlives it, so the
  // pointer is cleared here.
  world.log = nullptr;
  CMParticleMng::Destroy();
  BindParticleMng(nullptr, nullptr);
}

TEST_F(MenuModelRender, TheWindowDeletesTheDiscsThatEndOrAskToGo) {
  std::unique_ptr<CTMenuModel> m(new CTMenuModel("sin_00.vtr", "sin", resident.package.get(), player.get()));
  m->shown = 1;
  ObjList& objects = *static_cast<ObjList*>(m->menuObjects);
  struct Case {
    const char* name;
    bool removeRequest;
    int32_t draws;  // until it is gone
  };
  // A wave child fades by 0.07 a step from 1.0: its fifteenth step ends it.
  for (const Case& c : {Case{"asks to go", true, 1}, Case{"fades out", false, 15}}) {
    SCOPED_TRACE(c.name);
    auto* d = new field::CTMoonDisc(nullptr);
    d->kind = 12;
    d->removeRequest = c.removeRequest ? 1 : 0;
    actors::GetDiscWorld().AdoptDisc(m->menuObjects, d);
    // Follows the disc without owning it and turns false when the window deletes it, which ends
    // the loop below.
    field::ObjRef ref(d);
    // One render steps the discs once. After fourteen steps a fading wave has 1.0 - 0.98 = 0.02
    // left and the fifteenth takes it below zero; one that asks to go is gone after the first. The
    // limit of 40 stops a disc that never ends.
    int32_t draws = 0;
    while (ref && draws < 40) Render(*m, m->focus), ++draws;
    EXPECT_EQ(draws, c.draws);
    EXPECT_TRUE(objects.Empty());
  }
}

#endif

}  // namespace
