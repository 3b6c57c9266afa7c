// The sleeping beast on a box-free skeleton (every node it looks up, a chain
// under the root, 30 still motions of 60 frames and two materials of one and
// two layers), a map that is one wall, and a fight that binds it all.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GnbFixture.h"
#include "KindModelFixture.h"
#include "core/Random.h"
#include "enemies/bosses/CTBossBya.h"
#include "iface/COFieldProc.h"
#include "tests/common/FieldProcDouble.h"

namespace enemies_test {

using enemies::CTBossBya;

inline const std::vector<std::string>& ByaNodes() {
  static const std::vector<std::string> nodes{"Bip02",        "Bip02 Spine1", "Bip02 Neck",   "Bip02 Head",
                                              "Bip02 L Toe0", "Bip02 R Toe0", "Bip02 L Hand", "Bip02 R Hand"};
  return nodes;
}

inline writers::ModelDesc ByaSkeleton() {
  writers::ModelDesc d;
  const std::vector<std::string>& nodes = ByaNodes();
  for (size_t i = 0; i < nodes.size(); ++i)
    d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(0, -10, -float(i)), {}});
  d.materials = {{"body", {writers::LayerDesc{}}}, {"mane", {writers::LayerDesc{}, writers::LayerDesc{}}}};
  return d;
}

struct ByaModel : KindModel {
  ByaModel() : KindModel("bya_01.vtr", ByaSkeleton(), ByaNodes(), "bya", 30, 0.5f) {}
};

// A field whose map is a wall across z = wallZ (when set); it keeps the mask
// of the last map query.
struct WallField final : COQuietFieldDouble {
  bool wall = false;
  float wallZ = 0;
  uint32_t lastMask = 0;
  bool QueryModelsPoint(uint32_t mask, const VtgVector& from, const VtgVector& step, VtgVector* hit) override {
    lastMask = mask;
    if (!wall || step.z == 0) return false;
    const float t = (wallZ - from.z) / step.z;
    if (t < 0 || t > 1) return false;
    *hit = {from.x + step.x * t, from.y + step.y * t, wallZ, 1};
    return true;
  }
};

// A beast asleep at the origin facing -z, on flat ground; the skeleton above
// unless another model and its package are given.
struct ByaFight {
  KindField field;
  StrikeWorld world{field.world};
  FightFlags flags;
  WallField map;
  ByaModel model;
  CTCharStatus attacker{kPlayerTypeId, 0};
  std::unique_ptr<CTBossBya> bya;

  explicit ByaFight(VtgVector player = {0, 0, -300, 0}, VtgModelFile* figure = nullptr, CMPackage* package = nullptr,
                    float scale = 1.0f) {
    SeedRandom();
    BindEnemyWorld(&world);
    BindEventFlags(&flags);
    SetFieldProc(&map);
    field.player.at = player;
    if (!figure) figure = model.model, package = model.package.get();
    bya = std::make_unique<CTBossBya>(figure, package, nullptr, "bya", 30);
    bya->SetScale(scale, scale, scale);
    bya->m_cSense.m_pTarget = &field.player;
    bya->status->maxHp = 1000, bya->status->hp = 1000;
    Frames(1);
  }
  ~ByaFight() {
    bya.reset();
    SetFieldProc(&field.field);
    BindEventFlags(nullptr);
    BindEnemyWorld(&field.world);
  }
  ByaFight(const ByaFight&) = delete;
  ByaFight& operator=(const ByaFight&) = delete;
  void Frames(int n) {
    for (int i = 0; i < n; ++i) bya->Update(), field.world.Tick();
  }
  KindHits::Sphere* Part(int i) { return KindHits::S(bya->m_aSphere[i]); }
  bool Strike(int part, bool damaging) { return world.Strike(Part(part), &attacker, damaging); }
};

}  // namespace enemies_test
