// The dragon on a box-free skeleton with every node it looks up and its 36
// motions and descent, each 60 frames long; its commander a party character
// with a "ken" node and eleven still motions, which the field would update
// and which the fixture steps after the dragon. Motion 17 sweeps the tail's
// tip 20 a frame, motion 19 only 5.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "actors/CTMotionSlots.h"
#include "actors/CTPartyChar.h"
#include "core/Random.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossRyu.h"
#include "graphics/CMPackage.h"
#include "graphics/CTMotionPlayer.h"
#include "iface/CMEventFlags.h"
#include "rules/CTCharStatus.h"
#include "tests/common/EventFlagsDouble.h"
#include "tests/common/HeldPackage.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"

namespace enemies_test {

inline constexpr float kFastTail = 20.0f, kSlowTail = 5.0f;  // per frame

// A package of one model and its numbered motions (60 frames each); `move`
// gives a track's end translation in motion m.
struct FigurePack : KindModel {
  template <class Move>
  FigurePack(const char* modelName, const std::vector<std::string>& nodes, const char* prefix, int count,
             const std::vector<std::string>& extra, Move move)
      : KindModel(
            modelName, Figure(nodes), nodes, prefix, count, 0.5f,
            [move](int m, const std::string& n, writers::MotionKey* end) { end->t = move(m, n); }, extra) {}

 private:
  static writers::ModelDesc Figure(const std::vector<std::string>& nodes) {
    writers::ModelDesc d;
    for (size_t i = 0; i < nodes.size(); ++i)
      d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(0, -10, float(i)), {}});
    return d;
  }
};

inline std::vector<std::string> RyuNodes() {
  return {"Bip01",        "Bip01 Head", "Bip01 Tail1",  "Bip01 Tail2", "Bip01 R Foot",
          "Bip01 L Foot", "Bone14_smplf", "g4",          "Bone03_smplf", "g1"};
}

inline FigurePack MakeRyuPack() {
  return FigurePack("ryu_00.vtr", RyuNodes(), "ryu", 36, {"s18_ryu_oriru.vtm"}, [](int m, const std::string& n) {
    const float per = m == 17 || m == 18 ? kFastTail : kSlowTail;
    if (n == "Bip01 Tail2" && m >= 17 && m <= 20) return writers::Vec4{per * 60, -10, 9, 1};
    return writers::Vec4{0, -10, 0, 1};
  });
}

inline FigurePack MakeCommanderPack() {
  return FigurePack("dde_00.vtr", {"Bip01", "ken"}, "dde", 11, {},
                    [](int, const std::string&) { return writers::Vec4{0, 0, 0, 1}; });
}

struct RyuFlags final : CMEventFlagsDouble {
  std::set<int32_t> on;
  bool Test(int32_t n) override { return on.count(n) != 0; }
  void Set(int32_t n, bool v) override {
    if (v)
      on.insert(n);
    else
      on.erase(n);
  }
};

// The kind field with the party loader, the sword beam, the boss-camera word
// and an attacker behind every blow.
struct RyuWorld final : OverKindWorld {
  using OverKindWorld::OverKindWorld;
  CTCharStatus* attacker = nullptr;
  CTObj* commander = nullptr;  // what the loader hands out
  std::vector<uint32_t> loaded;
  int32_t cameraWord = 0;
  int cameraTakes = 0;
  int drops = 0;
  struct Beam {
    const VtgVector* follow;
    int turns = 0, lateTurns = 0;
    bool ended = false;
  };
  std::vector<std::unique_ptr<Beam>> beams;
  CTCharStatus* AttackerStatus(void*) override { return attacker; }
  void SetBossCameraWord(int32_t w) override { cameraWord = w; }
  int32_t BossCameraWord() override { return cameraWord; }
  void SetBossCamera(const VtgVector&, const VtgVector&) override { ++cameraTakes; }
  void DropLargeEnemyItems(CTObj*, CTCharStatus*, const VtgVector&, bool) override { ++drops; }
  CTObj* LoadPartyMember(uint32_t id, const VtgVector&, float) override {
    loaded.push_back(id);
    return commander;
  }
  void* MakeSwordBeam(const char*, const VtgMatrix&, const VtgVector* follow, float) override {
    beams.push_back(std::make_unique<Beam>(Beam{follow}));
    return beams.back().get();
  }
  void TurnSwordBeam(void* b, const VtgMatrix&) override {
    auto* beam = static_cast<Beam*>(b);
    ++(beam->ended ? beam->lateTurns : beam->turns);
  }
  void EndSwordBeam(void* b) override { static_cast<Beam*>(b)->ended = true; }
};

// A dragon in its arena at (0, y, -100) facing +z toward the commander's
// spot, past its descent and idle; the player 60 in front of it.
struct RyuFight {
  KindField field;
  RyuWorld world{field.world};
  RyuFlags flags;
  FigurePack pack = MakeRyuPack();
  FigurePack commanderPack = MakeCommanderPack();
  CTCharStatus attacker{kPlayerTypeId, 0};
  std::unique_ptr<actors::CTPartyChar> commander;
  std::unique_ptr<enemies::CTBossRyu> ryu;

  explicit RyuFight(bool settle = true) {
    SeedRandom();
    BindEnemyWorld(&world);
    BindEventFlags(&flags);
    world.base->base.chain = pack.package.get();
    commander = std::make_unique<actors::CTPartyChar>(commanderPack.model, commanderPack.package.get(), "dde", 11,
                                                      actors::kDdeTables.slots.slot);
    commander->status->Init(9, 0);
    commander->position = {0, -10.53f, 56.07f, 1};
    VtgMath__MtxIdentity(&commander->world);
    commander->world.col[3] = commander->position;
    world.commander = commander.get();
    field.player.at = {0, 0, -40, 0};
    ryu = std::make_unique<enemies::CTBossRyu>(pack.model, pack.package.get(), nullptr, "ryu", 36);
    ryu->position = {0, enemies::CTBossRyu::kArenaY, -100, 0};
    enemies::SetYaw(*ryu, 3.14159265f);  // facing +z
    ryu->m_cSense.m_pTarget = &field.player;
    ryu->status->maxHp = 1000, ryu->status->hp = 1000;
    if (settle) Settle();
  }
  ~RyuFight() {
    ryu.reset();
    commander.reset();
    BindEventFlags(nullptr);
    BindEnemyWorld(&field.world);
  }
  RyuFight(const RyuFight&) = delete;
  RyuFight& operator=(const RyuFight&) = delete;

  void Frame() {
    ryu->Update();
    commander->motion.Update();
    commander->motion.ApplyPose();
    field.world.Tick();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // Through the set-up and the descent to the idle state.
  void Settle() {
    for (int i = 0; i < 400 && ryu->state != enemies::CTBossRyu::kIdle; ++i) Frame();
  }
  KindHits::Sphere* Body() { return KindHits::S(ryu->m_pHitObj); }
  // A blow on the body sphere, dealing damage when `damaging`; false when the
  // sphere is shut.
  bool Strike(bool damaging) {
    world.attacker = damaging ? &attacker : nullptr;
    attacker.SetAttack(4, 3, 0, 0);
    if (Body()->flags & 8) return false;
    Body()->flags |= 0x80;
    return true;
  }
  int Played(int32_t id) const { return field.sound.Count(id); }
};

}  // namespace enemies_test
