// The manager: pools that grow and run dry, the per-frame walk with its
// gates, list moves by render mode, and the texture-set table.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <set>

#include "ParticleFixture.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "particles/ParticleSpawn.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgPicture.h"

namespace {

using ptest::BehaviourSwap;
using ptest::Messages;

// Kinds the tests give behaviours of their own (not built in the table yet).
constexpr uint8_t kTestKind = 120;
constexpr uint8_t kOtherKind = 121;

// Counts the runs of the test behaviour after its setup call.
int g_calls = 0;
// What a test wants done in each counted run; it may be empty. It is global because the behaviour
// gets nothing but the particle.
std::function<void(CTParticleBase&)> g_body;
// The first call only sets the particle up and is not counted, so g_calls holds the runs that
// follow. The count goes up before the body is called, so a run in which the particle ends itself
// is counted too.
void Counting(CTParticleBase& p) {
  if (p.m_nPhase == 0) {
    p.m_nFlags |= 0x8 | PF_VISIBLE;
    p.m_nPhase = 1;
    return;
  }
  ++g_calls;
  if (g_body) g_body(p);
}

class Pools : public ptest::Particles {};

TEST_F(Pools, GrowOneAtATimeAndRunDryWithoutEmptyNodes) {
  CMParticleMngImp* mng = Make(256);
  for (int i = 0; i < 256; ++i) ASSERT_NE(mng->CreateBlank(), nullptr);
  EXPECT_EQ(mng->BuiltPools(), 1);
  ASSERT_NE(mng->CreateBlank(), nullptr) << "the 257th take";
  EXPECT_EQ(mng->BuiltPools(), 2);
  EXPECT_EQ(mng->PoolCapacity(1), 256);
  // With the 257 takes above this makes 2048, which is 8 pools of 256 and the limit that the next
  // calls meet.
  for (int i = 257; i < 2048; ++i) ASSERT_NE(mng->CreateBlank(), nullptr) << i;
  EXPECT_EQ(mng->BuiltPools(), 8);
  // The count is kept so that the failed calls below can be seen to leave no empty node in the
  // list.
  const uint32_t live = mng->GetList3D()->Count();
  EXPECT_EQ(mng->CreateBlank(), nullptr);
  EXPECT_EQ(mng->Create(kTestKind, 0, nullptr, 1), nullptr);
  EXPECT_EQ(SpawnParticle(kTestKind, 0, nullptr), nullptr);
  EXPECT_EQ(CreateSpriteXY(0, 1, 2, 0.0f), nullptr);
  EXPECT_EQ(mng->GetList3D()->Count(), live);
  EXPECT_EQ(mng->GetList2D()->Count(), 0u);
  EXPECT_EQ(Messages().back(), "Memory Pool Over...");
}

TEST_F(Pools, ASecondReturnIsRefusedAndLogged) {
  CMParticleMngImp* mng = Make(4);
  CTParticle* p = mng->TakeFromPool();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(mng->PoolFree(0), 3);
  EXPECT_TRUE(mng->ReturnToPool(p));
  Messages().clear();
  EXPECT_FALSE(mng->ReturnToPool(p));
  // Had the second return been accepted, the pool would hold five entries for four particles.
  EXPECT_EQ(mng->PoolFree(0), 4) << "the top never passes capacity - 1";
  EXPECT_EQ(Messages().size(), 1u);
  // Every particle comes out once.
  std::set<CTParticle*> taken;
  // A particle that stood twice among the free ones would come out twice, and the set would then
  // hold fewer than four.
  for (int i = 0; i < 4; ++i) taken.insert(mng->TakeFromPool());
  EXPECT_EQ(taken.size(), 4u);
}

TEST_F(Pools, AKeptReferenceAnswersNullOnceItsParticleIsRetaken) {
  CMParticleMngImp* mng = Make(1);
  CTParticle* p = mng->CreateBlank();
  ParticleRef ref(p);
  EXPECT_EQ(ref.Get(), p);
  // Clearing the flags ends the particle; the update then takes it off its list and gives it back
  // to the pool.
  p->m_nFlags = 0;
  mng->Update();
  CTParticle* again = mng->CreateBlank();
  ASSERT_EQ(again, p) << "a one-particle pool hands the same particle out";
  // The address is the same as before, so the reference must be telling the two lives of the
  // particle apart by something other than its pointer.
  EXPECT_EQ(ref.Get(), nullptr);
  ParticleRef kept(again);
  EXPECT_EQ(kept.Get(), again);
  CMParticleMng::Destroy();
  EXPECT_EQ(kept.Get(), nullptr) << "nothing is read of a manager that has gone";
  Make(1);
  // A new manager may place its particle at the old address, and the old reference must still not
  // take it for its own.
  EXPECT_EQ(kept.Get(), nullptr);
}

// Gives the test kind the counting behaviour and clears the shared counter and body around each
// test. The swap is a member, so it is in place before SetUp and lasts until after TearDown.
class Gates : public ptest::Particles {
 protected:
  void SetUp() override {
    ptest::Particles::SetUp();
    g_calls = 0;
    g_body = nullptr;
  }
  void TearDown() override {
    g_body = nullptr;
    ptest::Particles::TearDown();
  }
  BehaviourSwap swap{kTestKind, Counting};
};

// Each row makes one particle, changes one condition, runs a single update and then checks how
// often the behaviour ran and which list the particle is in.
TEST_F(Gates, OneRowPerGate) {
  struct Row {
    const char* what;
    // Called after the particle has been created and before the update, so it can change the
    // world, the manager or the particle itself.
    std::function<void(ptest::TestWorld&, CMParticleMngImp*, CTParticle*)> arrange;
    bool in2D;
    int calls;     // after one update
    bool gone;     // removed from its list
    bool ends2D;   // in the 2D list at the end
  };
  const Row rows[] = {
      {"a behaviour that clears its own flags", [](ptest::TestWorld&, CMParticleMngImp*, CTParticle*) {
         // The behaviour has run once when it ends itself, and the particle leaves its list in the
         // same update.
         g_body = [](CTParticleBase& p) { p.m_nFlags = 0; };
       }, false, 1, true, false},
      {"killed between frames", [](ptest::TestWorld&, CMParticleMngImp*, CTParticle* p) { p->m_nFlags &= ~PF_ALIVE; },
       false, 0, true, false},
      {"render mode 8 to 0", [](ptest::TestWorld&, CMParticleMngImp*, CTParticle*) {
         // The 3D list is walked before the 2D list. A particle that moves to 2D in its run is met
         // again there, which makes two runs in one update.
         g_body = [](CTParticleBase& p) { p.SetRenderMode(0, 0); };
       }, false, 2, false, true},
      {"render mode 0 to 8", [](ptest::TestWorld&, CMParticleMngImp*, CTParticle*) {
         // The other way round the 3D list has already been walked, so the particle runs once and
         // waits there for the next frame.
         g_body = [](CTParticleBase& p) { p.SetRenderMode(8, 0); };
       }, true, 1, false, false},
      {"no field: a 3D particle", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle*) { t.field = false; }, false,
       0, false, false},
      {"no field: a 2D particle", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle*) { t.field = false; }, true,
       1, false, true},
      {"second object list busy", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle*) { t.secondBusy = true; },
       false, 0, false, false},
      {"effects disabled", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle*) { t.enabled = false; }, false, 0,
       false, false},
      {"paused", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle*) { t.paused = true; }, false, 0, false, false},
      {"paused, PF_NOPAUSE", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle* p) {
         t.paused = true;
         // The flag is added to those set at creation, so the particle stays alive and runs
         // through the pause.
         p->m_nFlags |= PF_NOPAUSE;
       }, false, 1, false, false},
      {"paused, dead", [](ptest::TestWorld& t, CMParticleMngImp*, CTParticle* p) {
         t.paused = true;
         // A pause stops the behaviour but not the clearing away: a dead particle still leaves its
         // list.
         p->m_nFlags = 0;
       }, false, 0, true, false},
      {"model-pass-only, pass 0, dead", [](ptest::TestWorld&, CMParticleMngImp* m, CTParticle* p) {
         m->SetModelPassOnly(1);
         // All other flags go, the alive flag among them, yet the particle stays listed: in this
         // mode the walk passes over a pass 0 particle before it looks whether it is dead.
         p->m_nFlags = 0x8;
       }, false, 0, false, false},
      {"model-pass-only, pass 3", [](ptest::TestWorld& t, CMParticleMngImp* m, CTParticle* p) {
         t.field = false;
         m->SetModelPassOnly(1);
         // The pass number sits from bit 22 up: 0xC00000 is 3 << 22, and 0x1000000 in the next row
         // is 4 << 22. Without a field pass 3 does not run but pass 4 does.
         p->m_nFlags |= 0xC00000;
       }, false, 0, false, false},
      {"model-pass-only, pass 4, no field", [](ptest::TestWorld& t, CMParticleMngImp* m, CTParticle* p) {
         t.field = false;
         m->SetModelPassOnly(1);
         p->m_nFlags |= 0x1000000;
       }, false, 1, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    g_calls = 0;
    g_body = nullptr;
    // Rows change the world and do not change it back, so each starts from a default one.
    world = ptest::TestWorld{};
    CMParticleMngImp* mng = Make(8);
    CTParticle* p = mng->Create(kTestKind, 0, nullptr, r.in2D ? 1 : 0);
    ASSERT_NE(p, nullptr);
    // Moves the particle to the 2D list before the row's own change is made.
    if (r.in2D) p->SetRenderMode(0, 0);
    r.arrange(world, mng, p);
    mng->Update();
    EXPECT_EQ(g_calls, r.calls);
    const uint32_t in3D = mng->GetList3D()->Count(), in2D = mng->GetList2D()->Count();
    // A particle is in exactly one list or in none, so the sum also catches one left in both after
    // a move.
    EXPECT_EQ(in3D + in2D, r.gone ? 0u : 1u);
    if (!r.gone) {
      EXPECT_EQ(in2D, r.ends2D ? 1u : 0u);
    }
    CMParticleMng::Destroy();
  }
}

TEST_F(Gates, AParticleMadeDuringUpdateIsInitialisedAndRunsInTheSameFrame) {
  CMParticleMngImp* mng = Make(8);
  static int childCalls;
  // A static can be used in the lambda without a capture, but it keeps its value when the test is
  // repeated, so it is set back here.
  childCalls = 0;
  BehaviourSwap child(kOtherKind, [](CTParticleBase& p) {
    // The first call sees phase 0 and sets the child up; only later calls are counted.
    if (p.m_nPhase++ == 0) p.m_nFlags |= 0x8;
    else ++childCalls;
  });
  g_body = [](CTParticleBase& p) {
    // The count lets only the first run spawn, so there is one child however many updates follow.
    if (p.m_nCount++ == 0) SpawnParticle(kOtherKind, 0, &p.m_vPosition);
  };
  ASSERT_NE(mng->Create(kTestKind, 0, nullptr, 0), nullptr);
  mng->Update();
  EXPECT_EQ(mng->GetList3D()->Count(), 2u);
  // The child was put behind its parent in the list, so the walk still reached it: one setup call
  // and one counted run within the same update.
  EXPECT_EQ(childCalls, 1);
  EXPECT_EQ(mng->GetParticleAt(1)->m_nKind, kOtherKind);
  EXPECT_EQ(mng->GetParticleAt(0)->m_nKind, kTestKind) << "GetParticleAt(0) is the first";
}

TEST_F(Gates, AParticleMovedTo3DRunsAgainOnlyNextFrame) {
  CMParticleMngImp* mng = Make(8);
  g_body = [](CTParticleBase& p) { p.SetRenderMode(8, 0); };
  CTParticle* p = mng->Create(kTestKind, 0, nullptr, 1);
  p->SetRenderMode(0, 0);
  mng->Update();
  EXPECT_EQ(g_calls, 1);
  mng->Update();
  // In the second update the particle is already in the 3D list, so setting mode 8 again moves
  // nothing and it runs once more.
  EXPECT_EQ(g_calls, 2);
  EXPECT_EQ(mng->GetList3D()->Count(), 1u);
}

class RetiredKinds : public ptest::Particles {};

TEST_F(RetiredKinds, EndAfterOneUpdateWithOneLine) {
  for (uint8_t kind : {uint8_t(64), uint8_t(65), uint8_t(40)}) {
    // The cast makes the trace print a number; a uint8_t would be printed as a character.
    SCOPED_TRACE(int(kind));
    // Kind 40 stands for any kind whose behaviour is missing.
    BehaviourSwap unbuilt(40, nullptr);
    CMParticleMngImp* mng = Make(8);
    Messages().clear();
    // Three particles of one kind must still give a single line in the log.
    for (int i = 0; i < 3; ++i) mng->Create(kind, 0, nullptr, 0);
    mng->Update();
    EXPECT_EQ(mng->GetList3D()->Count(), 0u);
    ASSERT_EQ(Messages().size(), 1u);
    const char* want = kind == 40 ? "particle kind 40 not built"
                       : kind == 64 ? "etpa_waterface1 現在使われておりません。"
                                    : "etpa_waterface1draw 現在使われておりません。";
    EXPECT_NE(Messages()[0].find(want), std::string::npos) << Messages()[0];
    CMParticleMng::Destroy();
  }
  EXPECT_TRUE(IsParticleKindBuilt(118));
}

#ifdef NDEBUG
// Debug builds stop at the assertion instead.
TEST_F(RetiredKinds, AKindByteAbove122EndsItsParticle) {
  CMParticleMngImp* mng = Make(8);
  CTParticle* p = mng->CreateBlank();
  // The kind is written straight into the particle, so the update has to meet a number that lies
  // outside the behaviour table.
  p->m_nKind = 200;
  mng->Update();
  EXPECT_EQ(mng->GetList3D()->Count(), 0u);
}
#endif

class TextureSets : public ptest::Particles {};

// A scale is the picture's size over the next power of two: 48 / 64 = 0.75 and 16 / 16 = 1 for the
// first, 3 / 4 = 0.75 and 100 / 128 for the last. An absent name leaves its entry and scale at 0
// and does not shift those after it.
TEST_F(TextureSets, ScalesComeFromTheRegisteredPictures) {
  AddTexture("wide", 48, 16);
  const uint32_t slot = AddTexture("tall", 3, 100);
  CMTexNameEntry* names = Names({"wide", "absent", "tall"});
  // Puts the third name on page 1, where the others stay on page 3.
  names[2].word = 1;
  CMParticleMngImp* mng = Make(8, names, 3);
  EXPECT_FLOAT_EQ(mng->GetUScaleTable()[0], 0.75f);
  EXPECT_FLOAT_EQ(mng->GetVScaleTable()[0], 1.0f);
  EXPECT_EQ(mng->GetTextureEntry(3, 1), 0u) << "an absent name keeps 0";
  EXPECT_EQ(mng->GetUScaleTable()[1], 0.0f);
  EXPECT_EQ(mng->GetTextureEntry(1, 2), slot) << "on its own page";
  EXPECT_FLOAT_EQ(mng->GetUScaleTable()[2], 0.75f);
  EXPECT_FLOAT_EQ(mng->GetVScaleTable()[2], 100.0f / 128.0f);
  EXPECT_EQ(mng->ToTextureSetId(0), 89);
}

TEST_F(TextureSets, NamesPastTheTableAreLoggedAndLeftOut) {
  AddTexture("many", 16, 16);
  std::vector<const char*> list(600, "many");
  CMTexNameEntry* names = Names(list);
  names[3].word = 9;  // no such page
  CMParticleMngImp* mng = Make(8, names, 600);
  // Index 511 is the last that the table takes; 512 is the first left out.
  EXPECT_NE(mng->GetTextureEntry(3, 511), 0u);
  EXPECT_EQ(mng->GetTextureEntry(3, 512), 0u);
  EXPECT_EQ(mng->GetTextureEntry(3, 3), 0u);
  // The names at 512 to 599 are 88, and names[3] with its bad page makes 89 left out, yet there is
  // one line and not one for each.
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_NE(Messages()[0].find("89"), std::string::npos) << Messages()[0];
}

// A package of 8 x 8 pictures under the names given, as a picture list loads it.
struct NamedPictures {
  explicit NamedPictures(std::initializer_list<const char*> names) {
    std::vector<writers::PackageEntry> entries;
    for (const char* n : names) entries.push_back({writers::kPackGim, n, writers::WriteFlatGim(8, 8, 0xFFFFFFFF), {}});
    bytes = writers::WritePackage(entries);
    // The package is given a pointer into bytes. That member is declared first, so it is destroyed
    // after the package.
    pkg = std::make_unique<CMPackage>(bytes.data(), uint32_t(bytes.size()), nullptr, 1);
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<CMPackage> pkg;
};

// The screen sprites' picture slots are kept between frames; each answer must
// still be the chain's first picture of that name after every change a load,
// a release, a relink or the registry can make.
TEST_F(TextureSets, AScreenSpriteSlotFollowsThePictureChainThroughEveryChange) {
  // The hooks are set before the first picture is loaded, and are taken away only after both lists
  // have been released at the end.
  Pict__SetAllocators(CMTextureMng::RecordAllocHook, CMTextureMng::RecordFreeHook);
  // In the second package b comes before a, so the same name has a different index in each list
  // and a slot kept by index would show up as wrong.
  const NamedPictures justA{"a"}, bThenA{"b", "a"}, justB{"b"};
  CMPictureFile first;  // a file, so that it can move a picture to another slot
  CMPictureList second;
  first.LoadPackage(justA.pkg.get());
  second.LoadPackage(bThenA.pkg.get());
  CMParticleMng::Create(Names({"a", "b", "none"}), 3, &first, &viewDirection, &eye, 8);
  const CMParticleMngImp* mng = CMParticleMngImp::Instance();
  CMTextureMng* reg = CMTextureMng::Get();
  // The steps build on each other, so their order matters. Releasing the first list, for example,
  // lets a be found in the second as 11, and unlinking the second later leaves a with no picture
  // at all.
  const struct {
    const char* change;
    std::function<void()> apply;
    int32_t a, b;  // the lists' slots: first's 0, 1 or second's 10, 11; -1 none
  } steps[] = {
      {"loaded", [] {}, 0, -1},
      {"second linked behind", [&] { first.SetNext(&second); }, 0, 10},
      {"first released", [&] { first.Release(); }, 11, 10},
      {"first reloaded", [&] { first.LoadPackage(justB.pkg.get()); }, 11, 0},
      {"second unlinked", [&] { first.SetNext(nullptr); }, -1, 0},
      {"first's slot freed", [&] { reg->FreeSlot(first.GetSlot(0)); }, -1, -1},
      {"first loads both", [&] { first.LoadPackage(bThenA.pkg.get()); }, 1, 0},
      {"first's b moved to the system slot", [&] { first.MoveToSlot(reg->GetSystemSlot()); }, 1, 0},
  };
  // Turns a step's code into the real slot after the change has been made, because loading and
  // moving give pictures new slots. Code 11 is the second list's picture 1, and -1 stays as it is.
  const auto slotOf = [&](int32_t code) -> int32_t {
    if (code < 0) return -1;
    const CMPictureList& list = code >= 10 ? second : first;
    return int32_t(list.GetSlot(uint32_t(code % 10)));
  };
  for (const auto& step : steps) {
    step.apply();
    // The first round may have to look the slot up again after the change; the second checks the
    // answer that was kept from it.
    for (int round = 0; round < 2; ++round) {
      EXPECT_EQ(mng->ScreenSpriteSlot(0), slotOf(step.a)) << step.change;
      EXPECT_EQ(mng->ScreenSpriteSlot(1), slotOf(step.b)) << step.change;
      EXPECT_EQ(mng->ScreenSpriteSlot(2), -1) << step.change;
      // The plain search through the chain must agree, so the expected codes in the table are
      // themselves checked.
      EXPECT_EQ(mng->ScreenSpriteSlot(0), CMPictureList::FindSlotOrNone(&first, "a")) << step.change;
      EXPECT_EQ(mng->ScreenSpriteSlot(1), CMPictureList::FindSlotOrNone(&first, "b")) << step.change;
    }
  }
  // The last step expects the same codes as the one before, so this shows that the picture really
  // changed its slot.
  EXPECT_EQ(first.GetSlot(0), reg->GetSystemSlot());
  // The manager was given a pointer to the first list, so it goes before the lists are released.
  CMParticleMng::Destroy();
  first.Release();
  second.Release();
  Pict__SetAllocators(nullptr, nullptr);
}

}  // namespace
