// The effect base and the script effect, and the effect manager that owns
// them: creation by kind, the pass, the pause, stopping, sounds, the post
// effects and the points effects follow.
#include <cmath>
#include <cstring>

#include "effects/CTEffectModel.h"
#include "effects/CTScriptEffect.h"
#include "graphics/CMPackage.h"
#include "particles/CTEffectEmitter.h"
#include "tests/common/FieldProcDouble.h"
#include "tests/effects/EffectFixture.h"
#include "tests/vtg/VtgDrawFixture.h"
#include "tests/vtg/VtgFileFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgCollisionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"

namespace {

using etest2::Effects;

// Drives the effect manager through its public calls and checks the effects, particles, sounds and
// models that result. A typical test builds records, starts the manager over them, creates effects
// by kind and then steps Update, since a stopped effect leaves the list in a later pass and not at
// the stop itself. Several tests run the same call before and after WithWorld to show what changes
// once a field is registered. Returns is an effect whose pass result is fixed, used to feed the
// manager a chosen result.
class Returns final : public CTEffect {
 public:
  explicit Returns(int32_t r) : r_(r) {}
  // The manager acts on this number after the pass; 2 both ends the effect and lifts the pause.
  int32_t Update() override { return r_; }

 private:
  int32_t r_;
};

// Kind 221 lies just past the range that runs during a pause and 200 lies inside it. Both emit one
// particle a pass, so any difference between them comes from the pause.
TEST_F(Effects, WhilePausedOnlyKinds156To220Run) {
  writers::EffectScriptEntry a = Record(221), b = Record(200);
  a.record.header.rate = 1.0f, b.record.header.rate = 1.0f;
  a.record.header.particleLifetime = b.record.header.particleLifetime = 200;
  Start({a, b});
  const VtgVector at{0, 0, 0, 0};
  CTEffect* fog = mng->CreateEffect(221, &at, nullptr);
  CTEffect* spray = mng->CreateEffect(200, &at, nullptr);
  ASSERT_NE(fog, nullptr);
  ASSERT_NE(spray, nullptr);
  fog->GetEmitter()->m_bActive = 0;  // its emitter has ended
  mng->Pause();
  // The count is taken after the pause starts; at rate 1, three passes must add at least three
  // particles.
  const size_t sprayParticles = spray->GetEmitter()->ParticleCount();
  for (int i = 0; i < 3; ++i) mng->Update();
  EXPECT_EQ(mng->CountEffects(), 2u);  // the fog waits for the pause to end
  EXPECT_GE(spray->GetEmitter()->ParticleCount(), sprayParticles + 3);  // it kept emitting
  // A spell's end (2) lifts the pause in the same pass.
  mng->AddEffect(new Returns(2), 34);
  mng->Update();
  EXPECT_EQ(mng->GetPause(), 0);
  EXPECT_FALSE(mng->IsPaused());
  // Three effects were listed; the one that returned 2 is gone, while the fog, though its emitter
  // has ended, outlasts this pass and goes in the next.
  EXPECT_EQ(mng->CountEffects(), 2u);
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 1u);  // the fog is gone now
  EXPECT_EQ(mng->EffectAt(0), spray);
}

// The list repeats some steps, and the eight passes show five different values. The rate starts at
// 1 and must come to 1.25 in total; the amount added at each change is not checked.
TEST_F(Effects, TheAurasGrowWithThePlayersSteps) {
  writers::EffectScriptEntry aura = Record(2);
  aura.record.header.rate = 1.0f;
  Start({aura});
  // The step is read from the registered player, so the doubles have to be in place before the
  // passes.
  WithWorld();
  CTEffect* e = mng->CreateEffect(2, player.GetPosition(), nullptr);
  ASSERT_NE(e, nullptr);
  for (int8_t step : {1, 1, 2, 3, 3, 3, 4, 5}) {
    player.step = step;
    mng->Update();
  }
  EXPECT_NEAR(e->GetEmitter()->m_cHeader.rate, 1.25f, 1e-5f);
}

// With no emitter there are no particles to wait for, so the stop marks the end straight away.
// Removal is a second step: the effect can still be read after StopEffect, but not after the
// Update that takes it off the list.
TEST_F(Effects, StopWithoutAnEmitterEndsAtOnce) {
  Start();
  const VtgVector at{0, 0, 0, 0};
  CTEffect* e = mng->CreateEffect(60, &at, nullptr);  // no record: no emitter
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetEmitter(), nullptr);
  EXPECT_FALSE(e->IsEnd());
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 1u);  // it waits to be stopped
  mng->StopEffect(e);
  EXPECT_TRUE(e->IsEnd());
  mng->Update();
  EXPECT_EQ(mng->CountEffects(), 0u);
}

// The given point is (1, 2, 3) and the record's own position (10, 20, 30), so the start tells
// which was used. Flag 0x10000 takes the point alone, 0x40000 the record alone, and the other two
// rows add them to (11, 22, 33). Whether the emitter then follows the point is a separate outcome:
// with flags 0 it does not.
TEST_F(Effects, TheRecordsFlagsPlaceTheEmitter) {
  const struct {
    uint32_t flags;
    VtgVector start;  // where the emitter starts for *pos = (1, 2, 3, 0)
    bool follows;
  } cases[] = {
      {0x10000, {1, 2, 3, 0}, true},
      {0x40000, {10, 20, 30, 1}, true},
      {0, {11, 22, 33, 1}, false},
      {0x200000, {11, 22, 33, 1}, true},
  };
  std::vector<writers::EffectScriptEntry> records;
  for (uint16_t i = 0; i < std::size(cases); ++i) {
    // One kind for each row, from 230 up, so the second loop finds the record of row i as kind 230
    // + i.
    records.push_back(Record(uint16_t(230 + i)));
    records.back().record.header.flags = cases[i].flags;
    const float p[4] = {10, 20, 30, 1};
    std::copy(p, p + 4, records.back().record.header.position);
  }
  Start(records);
  const VtgVector at{1, 2, 3, 0};
  for (uint16_t i = 0; i < std::size(cases); ++i) {
    CTEffect* e = mng->CreateEffect(230 + i, &at, nullptr);
    ASSERT_NE(e, nullptr);
    const CTEffectEmitter* em = e->GetEmitter();
    EXPECT_FLOAT_EQ(em->m_cHeader.position.x, cases[i].start.x) << cases[i].flags;
    EXPECT_FLOAT_EQ(em->m_cHeader.position.y, cases[i].start.y) << cases[i].flags;
    EXPECT_FLOAT_EQ(em->m_cHeader.position.z, cases[i].start.z) << cases[i].flags;
    // Addresses are compared, not values: a following emitter holds the caller's own pointer, so
    // the point must outlive it.
    EXPECT_EQ(em->m_pFollow == &at, cases[i].follows) << cases[i].flags;
    EXPECT_EQ(em->m_bKeepRunning, 0);
  }
}

// Walks through the outcomes of creation in one manager, and the final count relies on each step
// before it: the calls that answer null must add nothing to the list.
TEST_F(Effects, CreationFollowsTheKindTables) {
  Start();
  WithWorld();
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  const VtgVector at{5, 6, 7, 2.0f};
  // Switched off: nothing is made and the list stays as it was.
  mng->SetEnabled(0);
  EXPECT_EQ(mng->CreateEffect(51, &at, nullptr), nullptr);
  EXPECT_EQ(mng->CreateEffect(300, &at, nullptr), nullptr);
  EXPECT_EQ(mng->CountEffects(), 0u);
  mng->SetEnabled(1);
  // The sun is one particle and no effect.
  EXPECT_EQ(mng->CreateEffect(73, &at, nullptr), nullptr);
  // The null answer does not mean nothing happened: the particle is made directly in the particle
  // manager.
  EXPECT_EQ(particles->Count3D(), 1u);
  EXPECT_EQ(mng->CountEffects(), 0u);
  // Kinds made elsewhere or nowhere.
  for (int32_t kind : {0, 34, 48, 56, 66, 67, 68, 72, 120, 123, 178})
    EXPECT_EQ(mng->CreateEffect(kind, &at, nullptr), nullptr) << kind;
  // The matrix form refuses 238 as well as 178.
  EXPECT_EQ(mng->CreateEffectEx(178, &owner, nullptr), nullptr);
  EXPECT_EQ(mng->CreateEffectEx(238, &owner, nullptr), nullptr);
  // An owner is needed for every kind but five; without one nothing is read.
  Logged().clear();
  EXPECT_EQ(mng->CreateEffectEx(300, nullptr, nullptr), nullptr);
  // The refusal writes exactly one log line. The list was emptied just before, so lines from the
  // earlier kinds do not count.
  EXPECT_EQ(Logged().size(), 1u);
  // The thunder cloud and the open sea have classes of their own.
  CTEffect* cloud = mng->CreateEffect(142, &at, nullptr);
  ASSERT_NE(cloud, nullptr);
  EXPECT_EQ(cloud->GetKind(), 142);
  CTEffect* sea = mng->CreateEffectEx(69, &owner, nullptr);
  ASSERT_NE(sea, nullptr);
  EXPECT_EQ(sea->GetKind(), 69);
  // Creating these two kinds leaves the pause as it was.
  EXPECT_EQ(mng->GetPause(), 0);
  // The rest, named or not and past the last name, are script effects.
  for (int32_t kind : {1, 194, 300, 408, 500}) {
    CTEffect* e = mng->CreateEffect(kind, &at, nullptr);
    ASSERT_NE(e, nullptr) << kind;
    EXPECT_EQ(e->GetKind(), kind);
  }
  CTEffect* e = mng->CreateEffectEx(301, &owner, nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->GetKind(), 301);
  // The cloud, the sea, five kinds from the loop and 301 make eight.
  EXPECT_EQ(mng->CountEffects(), 8u);
}

// The two kinds are created in turn, so the skip and the count must go by effects of the asked
// kind and not by places in the list.
TEST_F(Effects, StopKindStopsCountAfterSkip) {
  Start();
  const VtgVector at{0, 0, 0, 0};
  std::vector<CTEffect*> made;
  for (int i = 0; i < 4; ++i) {
    made.push_back(mng->CreateEffect(60, &at, nullptr));
    mng->CreateEffect(61, &at, nullptr);
  }
  // Kind 60, two of them, after passing over one: the second and third are stopped, the first and
  // fourth go on.
  mng->StopKind(60, 2, 1);
  const bool stopped[] = {false, true, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(made[i]->IsEnd(), stopped[i]) << i;
  mng->StopKind(61, 0, 0);  // count 0: all of them
  mng->Update();
  // Two of kind 60 and all four of kind 61 leave the eight, so two remain.
  EXPECT_EQ(mng->CountEffects(), 2u);
}

// Two sounds run side by side: a 3D one with handle 1, which is moved in each pass while it plays,
// and a plain one with handle 2, which gets a volume and no position.
TEST_F(Effects, EffectSoundsFollowTheListenerUntilTheyStop) {
  Start();
  // Zero is the answer when no sound was started; the double's handles start at 1.
  EXPECT_EQ(mng->PlayEffectSound(12, nullptr, 0.5f), 0);  // no field
  WithWorld();
  VtgVector at{1, 2, 3, 0.5f};
  const int32_t h = mng->PlayEffectSoundAt(12, &at, 1.0f);
  EXPECT_EQ(at.w, 1.0f);  // the caller's vector is changed
  const int32_t plain = mng->PlayEffectSound(13, nullptr, 0.25f);
  EXPECT_EQ(mng->GetSoundCount(), 2u);
  mng->Update();
  // Starting the plain sound leaves no line of its own, only its volume. The move comes from the
  // pass and names handle 1 alone.
  EXPECT_EQ(sound.calls, (std::vector<std::string>{"3d 12 1", "volume 2 0.250000", "move 1 1"}));
  sound.stoppedUpTo = h;  // the 3D one ends by itself
  mng->Update();
  // The pass asks whether each sound still plays and drops the ended one; handle 2 is above
  // stoppedUpTo and stays.
  EXPECT_EQ(mng->GetSoundCount(), 1u);
  mng->StopEffectSound(plain);
  mng->StopEffectSound(99);  // not listed: left alone
  EXPECT_EQ(mng->GetSoundCount(), 0u);
  // The last call is still the stop of handle 2, so the stop of 99 did not reach the sound
  // manager.
  EXPECT_EQ(sound.calls.back(), "stop 2");
}

// The level climbs by 16 a frame to 240 at frame 15, as 15 * 16 = 240, and holds there through
// frame 99. It then falls by 48: 192 at frame 100 and, four steps later, 0 at frame 104.
TEST_F(Effects, TheDistortionRampRisesHoldsAndFalls) {
  Start();
  mng->SetDistortion(1);
  std::vector<int32_t> levels;
  for (int frame = 0; frame <= 110; ++frame) {
    // The ramp is advanced by Draw; no Update is called here. The level is read after the draw, so
    // entry 0 belongs to the first one.
    mng->Draw(nullptr);
    levels.push_back(mng->GetDistortionLevel());
  }
  EXPECT_EQ(levels[0], 0);
  EXPECT_EQ(levels[1], 16);
  EXPECT_EQ(levels[15], 240);
  EXPECT_EQ(levels[99], 240);
  EXPECT_EQ(levels[100], 192);
  EXPECT_EQ(levels[104], 0);
  EXPECT_EQ(levels[110], 0);
}

// The field double maps world x and y straight to the screen, so the limits show in the points
// themselves: 360 is still inside, 361 is outside, and y of -273 is one past the limit of 272.
TEST_F(Effects, OnScreenMeansWithin360And272OfTheCentre) {
  Start();
  const VtgVector in{360, 0, 0, 1}, out{361, 0, 0, 1}, low{0, -273, 0, 1};
  EXPECT_TRUE(mng->IsOnScreen(&out));  // without a field everything is
  WithWorld();
  EXPECT_TRUE(mng->IsOnScreen(&in));
  EXPECT_FALSE(mng->IsOnScreen(&out));
  EXPECT_FALSE(mng->IsOnScreen(&low));
}

// Particles can outlive the object they follow. The emitter and its particles hold pointers into
// that object, so its memory must be detached before it is freed, or later passes would read freed
// memory.
TEST_F(Effects, DetachedParticlesStayWhereTheirOwnerLeftThem) {
  writers::EffectScriptEntry trail = Record(240);
  trail.record.header.flags = 0x200000;  // the particles follow the point
  trail.record.header.rate = 1.0f;
  trail.record.header.particleLifetime = 400;
  Start({trail});
  struct Owner {
    VtgVector point{4, 5, 6, 1};
  };
  // On the heap, so it can really be freed before the last passes.
  auto owner = std::make_unique<Owner>();
  CTEffect* e = mng->CreateEffect(240, &owner->point, nullptr);
  ASSERT_NE(e, nullptr);
  for (int i = 0; i < 3; ++i) mng->Update(), particles->Update();
  e->Stop();
  CTEffectEmitter* em = e->GetEmitter();
  // Without particles the loop below would check nothing and still pass. Their lifetime of 400
  // keeps them alive through all six passes.
  ASSERT_GT(em->ParticleCount(), 0u);
  // The owner goes: the followers keep a copy of where it was.
  mng->DetachPointsIn(owner.get(), sizeof(Owner));
  // Moved after the detach, so a follower still reading the old point would show 1000 instead of
  // 4.
  owner->point = {1000, 1000, 1000, 1};
  EXPECT_NE(em->m_pFollow, &owner->point);
  EXPECT_FLOAT_EQ(em->m_pFollow->x, 4.0f);
  for (size_t i = 0; i < em->ParticleCount(); ++i) {
    // Each particle has a follow pointer of its own besides the emitter's, and both must be
    // redirected.
    ASSERT_NE(em->ParticleAt(i)->m_pEmitFollow, &owner->point);
    EXPECT_FLOAT_EQ(em->ParticleAt(i)->m_pEmitFollow->x, 4.0f);
  }
  // The passes after this run with the owner gone, which is the case the detach exists for.
  owner.reset();
  for (int i = 0; i < 3; ++i) mng->Update(), particles->Update();
}

// Flag 0x10000 makes the emitter follow a point by pointer. These forms take a value that may be a
// temporary, so the pointer has to lead to a copy that stays valid after the call.
TEST_F(Effects, TheValueFormsKeepTheirOwnCopy) {
  writers::EffectScriptEntry follow = Record(241);
  follow.record.header.flags = 0x10000;
  Start({follow});
  CTEffect* e;
  {
    const VtgVector temporary{7, 8, 9, 1};
    e = mng->CreateEffectAt(241, temporary);
    ASSERT_NE(e, nullptr);
  }
  // The temporary's scope has ended by now; reading 7 and 9 through the pointer depends on the
  // copy.
  const VtgVector* followed = e->GetEmitter()->m_pFollow;
  ASSERT_NE(followed, nullptr);
  EXPECT_FLOAT_EQ(followed->x, 7.0f);
  EXPECT_FLOAT_EQ(followed->z, 9.0f);
  VtgMatrix m;
  VtgMath__MtxIdentity(&m);
  m.col[3] = {3, 2, 1, 1};
  CTEffect* x = mng->CreateEffectExAt(241, m);
  ASSERT_NE(x, nullptr);
  // The point followed comes from the matrix's fourth column. Changing the caller's matrix
  // afterwards must not move it: x stays 3.
  m.col[3].x = 100;
  EXPECT_FLOAT_EQ(x->GetEmitter()->m_pFollow->x, 3.0f);
}

// Each request is made once without a field, where it must be harmless, and again with one.
TEST_F(Effects, CollisionModelsRequestWordAndFocusReachTheFieldOnlyWithOne) {
  writers::CollisionFileDesc collision;
  collision.groups.push_back({"statue", 1, {{{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 1, 2, 0}}, 0, {}, 4}}});
  GuestCopy copy(
      writers::WritePackage({{writers::kPackCollision, "ss2_toshi.vtc", writers::WriteCollisionMesh(collision), {}}}));
  CMPackage package(copy.p, copy.size, nullptr, 1);
  Start()->SetPackage(&package);
  // Its contents do not matter here; the field's record is checked for the address alone.
  VtgMatrix owner{};
  const VtgVector v{1, 2, 3, 4};
  EXPECT_EQ(mng->AddCollisionModel(&owner, "ss2_toshi.vtc"), nullptr) << "no field";
  EXPECT_EQ(mng->GetFieldFocus(), nullptr);
  mng->SetFieldFocus(&v);
  mng->ClearFieldWord();
  WithWorld();
  void* record = mng->AddCollisionModel(&owner, "ss2_toshi.vtc");
  ASSERT_EQ(field.collisions.size(), 1u);
  EXPECT_EQ(record, &field.collisions.back());
  EXPECT_EQ(field.collisions.back().owner, &owner);
  // The field receives a pointer into the package's data, not a copy, so the package has to stay
  // loaded while the collision is in use.
  EXPECT_EQ(field.collisions.back().data, CMPackage::FindData(&package, "ss2_toshi.vtc"));
  // An unknown name is refused before the field is asked, so no empty record is added.
  EXPECT_EQ(mng->AddCollisionModel(&owner, "absent.vtc"), nullptr);
  EXPECT_EQ(field.collisions.size(), 1u);
  mng->ClearFieldWord();
  // One clear and not two: the call made before the field was registered did not count.
  EXPECT_EQ(field.requestClears, 1);
  mng->SetFieldFocus(&v);
  EXPECT_EQ(mng->GetFieldFocus(), &field.focus);
  // The pointer leads to the field's own vector, and SetFieldFocus copied the values into it.
  EXPECT_EQ(field.focus.z, 3.0f);
}

// A field that takes model effects over, as the game's does.
class AdoptingField final : public COQuietFieldDouble {
 public:
  // Adopting a model means owning it, so the models left here are freed with the field.
  ~AdoptingField() override {
    for (auto& [model, list] : adopted) delete model;
  }
  // Takes any model, translucent or not, unlike TestField, so the list number can be checked for
  // all the modes.
  bool AdoptModelEffect(CTEffectModel* model, int32_t list) override {
    adopted.push_back({model, list});
    return true;
  }
  std::vector<std::pair<CTEffectModel*, int32_t>> adopted;
};

// The rows read as two bits: the lowest picks the list and the next marks the model translucent
// only. Mode 2 gives list 0 and translucent, mode 3 gives list 1 and translucent, and mode 7 gives
// the same as 3, so the higher bit changes nothing.
TEST_F(Effects, ModelEffectsGoToTheListsTheirModeNames) {
  writers::ModelDesc d;
  d.nodes.push_back({"root", -1, writers::Identity(), {}, true});
  GuestCopy copy(writers::WritePackage({{writers::kPackModel, "taki.vtr", writers::WriteModel(d), {}}}));
  CMPackage package(copy.p, copy.size, nullptr, 1);
  Start()->SetPackage(&package);
  // Without a field: the own lists, and nothing for the translucent modes.
  EXPECT_NE(mng->CreateModelEffect("taki.vtr", 0), nullptr);
  EXPECT_NE(mng->CreateModelEffect("taki.vtr", 1), nullptr);
  EXPECT_EQ(mng->CreateModelEffect("taki.vtr", 2), nullptr);
  EXPECT_EQ(mng->CreateModelEffect("taki.vtr", 3), nullptr);
  EXPECT_EQ(mng->CreateModelEffect("absent.vtr", 0), nullptr);
  // Declared after the package, so it is destroyed first and its models go while the model data is
  // still there.
  AdoptingField field;
  SetFieldProc(&field);
  struct Row {
    uint8_t mode;
    int32_t list;
    uint8_t translucentOnly;
  } rows[] = {{1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {7, 1, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.mode));
    CTEffectModel* m = mng->CreateModelEffect("taki.vtr", r.mode);
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(field.adopted.back().first, m);
    EXPECT_EQ(field.adopted.back().second, r.list);
    EXPECT_EQ(m->translucentOnly, r.translucentOnly);
  }
  EXPECT_NE(mng->CreateModelEffect("taki.vtr", 0), nullptr);
  EXPECT_EQ(field.adopted.size(), 4u) << "mode 0 stays the manager's";
  // Both steps must happen inside the test: the field and the package are locals and would be gone
  // by the time TearDown runs.
  DestroyEffectMngImp();
  SetFieldProc(nullptr);
}

// A model effect starts with its materials' alpha reference at 0.01 and
// binds its light through the field when one exists.
TEST_F(Effects, AModelEffectsMaterialsStartAt001AndItsLightComesFromTheField) {
  writers::ModelDesc d;
  writers::LayerDesc layer;
  layer.texture = "";
  d.materials = {{"m", {layer}}};
  d.nodes.push_back({"root", -1, writers::Identity(), {}, true});
  GuestCopy copy(writers::WritePackage({{writers::kPackModel, "ishi.vtr", writers::WriteModel(d), {}}}));
  CMPackage package(copy.p, copy.size, nullptr, 1);
  Start()->SetPackage(&package);
  CTEffectModel* m = mng->CreateModelEffect("ishi.vtr", 0);
  ASSERT_NE(m, nullptr);
  // Item 0 of list 0 is the first material; the value is read from the bytes of its first layer,
  // where the effect has written it.
  const VtgChunk* material = VtgChunk__GetListItem(&m->GetModel()->root, 0, 0);
  float reference = 0;
  std::memcpy(&reference, VtgChunk__GetData(VtgMaterial__GetLayer(material, 0)) + kVtgLayerAlpha, 4);
  EXPECT_FLOAT_EQ(reference, 0.01f);
  getest::Guest mem;
  drawtest::Frame frame{mem};
  // Drawn before a field is registered, so this one binds no light; three draws therefore leave
  // two lines.
  m->DrawOpaque(frame.packet);
  WithWorld();
  m->brightness = 0.5f;
  m->DrawOpaque(frame.packet);
  // Changing the light mode alters the first number of the logged line and leaves brightness and
  // alpha alone.
  m->lightMode = 0;
  m->DrawOpaque(frame.packet);
  ASSERT_EQ(field.lightBinds.size(), 2u) << "none without a field";
  EXPECT_EQ(field.lightBinds[0], "1 0.500000 1.000000");
  EXPECT_EQ(field.lightBinds[1], "0 0.500000 1.000000");
}

// Particles with 100 passes to live are a single pass old when the manager is destroyed, so a
// count of zero cannot come from their age.
TEST_F(Effects, ClearAllAndTheDestructorEndEverything) {
  writers::EffectScriptEntry r = Record(242);
  r.record.header.rate = 2.0f;
  r.record.header.particleLifetime = 100;
  Start({r});
  WithWorld();
  const VtgVector at{0, 0, 0, 0};
  for (int i = 0; i < 3; ++i) mng->CreateEffect(242, &at, nullptr);
  mng->Update();
  EXPECT_GT(particles->Count3D(), 0u);
  VtgVector s{1, 1, 1, 0};
  mng->PlayEffectSoundAt(5, &s, 1.0f);
  DestroyEffectMngImp();
  // The object is freed, so the pointer is cleared; TearDown's own destroy call then finds no
  // manager.
  mng = nullptr;
  // The only sound started has handle 1, and the destructor stops it through the sound manager,
  // which must still be registered then.
  EXPECT_EQ(sound.calls.back(), "stop 1");
  // The count is read after a particle pass has run.
  particles->Update();
  EXPECT_EQ(particles->Count3D(), 0u);
}

}  // namespace
