// The gas vents: their periods stand still off screen, the tunnel layouts
// place them at their marker nodes, and a missing node places none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effects/ScriptEmitter.h"
#include "effects/scenery/CTEffectGus.h"
#include "graphics/CMPackage.h"
#include "particles/CTEffectEmitter.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/NodeModelPackage.h"
#include "tests/effects/SeededRandom.h"

namespace etest2 {
namespace {

class GasVents : public Effects {
 protected:
  void SetUp() override {
    Effects::SetUp();
    // Vents draw random waits, so a fixed seed makes each test repeat. Starting the manager is
    // left to the tests, since they differ in the records they need.
    SeedRandomFor(128);
  }
  static writers::EffectScriptEntry Vent(uint16_t kind) {
    writers::EffectScriptEntry e = Record(kind);
    e.record.header.emitterLifetime = 0;  // runs until stopped
    return e;
  }
  // Returns the manager so that a test can chain SetPackage before it creates effects that look
  // for marker nodes.
  CMEffectMngImp* StartVents() { return Start({Vent(56), Vent(57), Vent(58)}); }
};

// The tunnels' marker nodes are "gus_" and two digits.
std::string Marker(int n) {
  // Sixteen bytes hold the prefix, the longest int and the terminator (4 + 11 + 1).
  char name[16];
  std::snprintf(name, sizeof name, "gus_%02d", n);
  return name;
}

TEST_F(GasVents, OffScreenTheVentsClockStandsStill) {
  StartVents();
  WithWorld();
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  owner.col[3] = {1000.0f, 0.0f, 0.0f, 1.0f};  // the test field's screen is 361 wide each way
  const float variant = 1.0f;
  auto* vent = static_cast<CTEffectGus*>(mng->CreateEffectEx(56, &owner, &variant));
  ASSERT_NE(vent, nullptr);
  ASSERT_NE(vent->GetVentEmitter(), nullptr);
  EXPECT_EQ(vent->GetKind(), 56) << "the manager writes the kind asked for";
  EXPECT_TRUE(vent->IsPoison());
  EXPECT_FLOAT_EQ(EmitterPosition(vent->GetVentEmitter())->x, 1000.0f);
  const uint16_t age = vent->GetVentEmitter()->m_nAge;
  // 400 updates are more than the longest wait, so a clock that ran off screen would have had time
  // to change phase.
  for (int f = 0; f < 400; ++f) EXPECT_EQ(vent->Update(), 0);
  EXPECT_EQ(vent->GetCounter(), 0);
  EXPECT_EQ(vent->GetVentEmitter()->m_nAge, age) << "nor does it emit";
  // On screen it takes up its period where it stood, and hisses as each puff starts.
  EmitterPosition(vent->GetVentEmitter())->x = 0.0f;
  vent->Update();
  // Exactly 1: the frames spent off screen are not made up for. Moving the emitter alone was
  // enough, so visibility is judged by its position and not by the owner matrix.
  EXPECT_EQ(vent->GetCounter(), 1);
  int puffs = 0;
  // Taken before the loop, so a puff already under way is not counted as a new start; the sound
  // log is cleared at the same point to keep both counts level.
  bool wasEmitting = vent->IsEmitting();
  sound.calls.clear();
  // Even at 90 + 180 = 270 frames a cycle, 3000 updates leave room for eleven, well over the 5
  // asked for below.
  for (int f = 0; f < 3000; ++f) {
    vent->Update();
    if (vent->IsEmitting() && !wasEmitting) ++puffs;
    wasEmitting = vent->IsEmitting();
    EXPECT_LT(vent->GetWait(), vent->IsEmitting() ? 90 : 180);
  }
  size_t hisses = 0;
  // Matches the whole logged call, so other sounds do not count as hisses.
  for (const std::string& c : sound.calls) hisses += c == "3d 231 1";
  EXPECT_GT(puffs, 5);
  EXPECT_EQ(hisses, size_t(puffs));
}

TEST_F(GasVents, WhilePausedTheVentFreezes) {
  StartVents();
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  auto* vent = static_cast<CTEffectGus*>(mng->CreateEffectEx(56, &owner, nullptr));
  vent->Update();
  const uint16_t counter = vent->GetCounter();
  mng->Pause();
  // Updated directly and not through the manager, so the freeze has to come from the vent's own
  // check of the pause.
  for (int f = 0; f < 10; ++f) vent->Update();
  EXPECT_EQ(vent->GetCounter(), counter);
}

TEST_F(GasVents, ThePoisonTunnelSkipsItsMiddleNodesAndLowersNodeTen) {
  std::vector<std::pair<std::string, VtgVector>> nodes;
  // Each node's x is its number plus one, which lets the loop below read the number back from
  // where a vent stands: x = 11 is node 10.
  for (int n = 0; n <= 15; ++n) nodes.push_back({Marker(n), {float(n) + 1.0f, -10.0f, 0.0f, 1.0f}});
  NodeModelPackage model("se2_gasxx.vtr", nodes);
  StartVents()->SetPackage(model.package.get());
  WithWorld();
  ASSERT_NE(mng->CreateEffectEx(72, nullptr, nullptr), nullptr);
  std::vector<int> placed;
  // The tunnel's vents are effects of their own in the manager's list, so the scan skips whatever
  // is not a vent. Comparing vectors checks the order of creation too.
  for (size_t i = 0; i < mng->CountEffects(); ++i) {
    auto* vent = dynamic_cast<CTEffectGus*>(mng->EffectAt(i));
    if (!vent) continue;
    const VtgVector* p = EmitterPosition(vent->GetVentEmitter());
    const int n = int(p->x) - 1;
    placed.push_back(n);
    // Node 10 gets 6 added to its y, from -10 to -4; y grows downward, so that is lower.
    EXPECT_FLOAT_EQ(p->y, n == 10 ? -4.0f : -10.0f) << n;
    EXPECT_TRUE(vent->IsPoison());
  }
  // Node numbers run to the node count (17 with the root): 16 and 17 are missing.
  EXPECT_EQ(placed, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 10, 14, 15}));
  // The model that supplies the markers outlasts the creation and is gone after the manager's next
  // update.
  EXPECT_EQ(mng->CountModels(1), 1u);
  mng->Update();
  EXPECT_EQ(mng->CountModels(1), 0u);
}

TEST_F(GasVents, TheSteamTunnelUsesNodesOneToSevenAndAMissingNodePlacesNothing) {
  // Node 3 is missing; node 0 is not in this layout.
  NodeModelPackage model("sw2_gusxx.vtr", {{Marker(0), {50, 0, 0, 1}},
                                           {Marker(1), {1, 0, 0, 1}},
                                           {Marker(2), {2, 0, 0, 1}},
                                           {Marker(4), {4, 0, 0, 1}},
                                           {Marker(5), {5, 0, 0, 1}},
                                           {Marker(6), {6, 0, 0, 1}},
                                           {Marker(7), {7, 0, 0, 1}}});
  StartVents()->SetPackage(model.package.get());
  // This layout is reached through the map's effects instead of a kind. Here x is the node number
  // itself, except node 0 at 50, which would stand out if it were placed.
  mng->CreateMapEffects(4, 0);
  std::vector<int> placed;
  for (size_t i = 0; i < mng->CountEffects(); ++i)
    if (auto* vent = dynamic_cast<CTEffectGus*>(mng->EffectAt(i)))
      placed.push_back(int(EmitterPosition(vent->GetVentEmitter())->x));
  EXPECT_EQ(placed, (std::vector<int>{1, 2, 4, 5, 6, 7}));
}

TEST_F(GasVents, AVentWithoutARecordNeverEnds) {
  Start();
  VtgMatrix owner;
  VtgMath__MtxIdentity(&owner);
  auto* vent = static_cast<CTEffectGus*>(mng->CreateEffectEx(56, &owner, nullptr));
  ASSERT_NE(vent, nullptr);
  EXPECT_EQ(vent->GetVentEmitter(), nullptr);
  // Update returning 0 keeps an effect running, so without an emitter the vent has nothing to
  // bring it to an end by itself.
  for (int f = 0; f < 10; ++f) EXPECT_EQ(vent->Update(), 0);
}

}  // namespace
}  // namespace etest2
