// The ring beast on a box-free skeleton: every node the beast looks up, a
// chain under the root, and its 40 motions, each 60 frames long. Motion 31
// (the flipper flinch) and motion 37 (the turn's root) move their tracks, so
// a layered pose and a root turn can be told apart from the rest pose.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KindFieldDouble.h"
#include "KindModelFixture.h"
#include "core/Random.h"
#include "enemies/EnemyFactory.h"
#include "enemies/KindCommon.h"
#include "enemies/bosses/CTBossGnb.h"
#include "graphics/CMPackage.h"
#include "iface/CMEventFlags.h"
#include "rules/CTCharStatus.h"
#include "tests/common/EventFlagsDouble.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgMotionWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgMotion.h"

namespace enemies_test {

inline std::vector<std::string> GnbNodes() {
  std::vector<std::string> n{"Bip01_smplf3", "all_move"};
  char name[32];
  for (int i = 1; i <= 8; ++i) std::snprintf(name, sizeof name, "kubi_Bone%02d_smplf3", i), n.push_back(name);
  for (int i = 1; i <= 7; ++i) std::snprintf(name, sizeof name, "sippo_Bone%02d_smplf3", i), n.push_back(name);
  for (const char* f : {"mt", "ht", "ma", "ha"})
    for (const char* b : {"Bone01", "Bone02", "Bone03", "Bone_hire"})
      std::snprintf(name, sizeof name, "%s_%s_smplf3", f, b), n.push_back(name);
  return n;
}

inline constexpr float kFlinchTurn = 0.6f;  // motion 31 turns every track this far about x
inline constexpr float kRootTurn = 0.9f;    // motion 37 turns the root this far about z

struct GnbModel : KindModel {
  explicit GnbModel(const std::vector<std::string>& nodes = GnbNodes())
      : KindModel("gnb_00.vtr", NodeChain(nodes, 1, 0, 0), nodes, "gnb", 40, 0.5f,
                  [](int m, const std::string& n, writers::MotionKey* b) {
                    if (m == 31) b->r = {std::sin(kFlinchTurn / 2), 0, 0, std::cos(kFlinchTurn / 2)};
                    if (m == 37 && n == "Bip01_smplf3") b->r = {0, 0, std::sin(kRootTurn / 2), std::cos(kRootTurn / 2)};
                    if ((m == 29 || m == 25) && n == "Bip01_smplf3") b->t = {30, 0, 0, 1};
                  }) {}
};

struct FightFlags final : CMEventFlagsDouble {
  bool fight = false;      // 387
  bool camera = false;     // 391
  bool cameraDone = false; // 392
  bool Test(int32_t n) override {
    return (n == 387 && fight) || (n == 391 && camera) || (n == 392 && cameraDone);
  }
};

// The kind field with an attacker behind every blow, so hits can deal
// damage, and the boss-camera word and drops recorded.
struct StrikeWorld final : OverKindWorld {
  using OverKindWorld::OverKindWorld;
  CTCharStatus* attacker = nullptr;
  int32_t cameraWord = 0;
  int drops = 0;
  int cameraTakes = 0;
  VtgVector cameraEye{}, cameraDir{};
  CTCharStatus* AttackerStatus(void*) override { return attacker; }
  void SetBossCameraWord(int32_t w) override { cameraWord = w; }
  void SetBossCamera(const VtgVector& eye, const VtgVector& dir) override {
    ++cameraTakes, cameraEye = eye, cameraDir = dir;
  }
  void DropEnemyItems(CTObj*) override { ++drops; }
  // A blow by `by` lands on the sphere; with `damaging` the attacker stands
  // behind it. The field lands none on a sphere that is shut (flag 8).
  bool Strike(KindHits::Sphere* s, CTCharStatus* by, bool damaging) {
    attacker = damaging ? by : nullptr;
    by->SetAttack(4, 3, 0, 0);
    if (s->flags & 8) return false;
    s->flags |= 0x80;
    return true;
  }
};

// A beast set up (its first frame run) in a ring arena with the player
// in front of it.
struct GnbFight {
  KindField field;
  StrikeWorld world{field.world};
  FightFlags flags;
  GnbModel model;
  CTCharStatus attacker{kPlayerTypeId, 0};
  std::unique_ptr<enemies::CTBossGnb> gnb;

  GnbFight() {
    SeedRandom();
    BindEnemyWorld(&world);
    BindEventFlags(&flags);
    gnb = Make();
    field.player.at = {150, 0, -80, 0};  // ahead of a beast at (150, 0, 0) facing -z
  }
  ~GnbFight() {
    gnb.reset();
    BindEventFlags(nullptr);
    BindEnemyWorld(&field.world);
  }
  GnbFight(const GnbFight&) = delete;
  GnbFight& operator=(const GnbFight&) = delete;

  std::unique_ptr<enemies::CTBossGnb> Make() {
    auto g = std::make_unique<enemies::CTBossGnb>(model.model, model.package.get(), nullptr, "gnb", 40);
    g->position = {150, 0, 0, 0};
    enemies::SetYaw(*g, 0);
    g->m_cSense.m_pTarget = &field.player;
    g->Update();  // the set-up state: spheres and tracks
    return g;
  }
  void Frames(int n, enemies::CTBossGnb* g = nullptr) {
    for (int i = 0; i < n; ++i) {
      (g ? g : gnb.get())->Update();
      field.world.Tick();
    }
  }
  KindHits::Sphere* Sphere(int s, enemies::CTBossGnb* g = nullptr) {
    return KindHits::S((g ? g : gnb.get())->m_aSphere[s]);
  }
  bool Strike(int s, bool damaging) { return world.Strike(Sphere(s), &attacker, damaging); }
  void Break(int f) {
    gnb->m_aFlipperStatus[f]->hp = 0;
  }
};

}  // namespace enemies_test
