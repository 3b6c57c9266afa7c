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
#include "core/Random.h"
#include "enemies/bosses/CTBossBya.h"
#include "iface/COFieldProc.h"
#include "tests/common/FieldProcDouble.h"

namespace enemies_test {

using enemies::CTBossBya;

struct ByaModel {
  ByaModel() {
    const std::vector<std::string> nodes{"Bip02",        "Bip02 Spine1", "Bip02 Neck",   "Bip02 Head",
                                         "Bip02 L Toe0", "Bip02 R Toe0", "Bip02 L Hand", "Bip02 R Hand"};
    writers::ModelDesc d;
    for (size_t i = 0; i < nodes.size(); ++i)
      d.nodes.push_back({nodes[i], int16_t(i == 0 ? -1 : 0), writers::Translation(0, -10, -float(i)), {}});
    d.materials = {{"body", {writers::LayerDesc{}}}, {"mane", {writers::LayerDesc{}, writers::LayerDesc{}}}};
    std::vector<writers::PackageEntry> entries{{writers::kPackModel, "bya_01.vtr", writers::WriteModel(d), {}}};
    for (int m = 0; m < 30; ++m) {
      writers::EvalMotionDesc md;
      md.flags = kVtgMotionNoControls;
      md.length = 0.5f;
      for (const std::string& n : nodes) {
        writers::MotionKey a, b;
        b.time = md.length;
        md.tracks.push_back({n, {a, b}});
      }
      char name[32];
      std::snprintf(name, sizeof name, "bya%03d.vtm", m);
      entries.push_back({writers::kPackMotion, name, writers::WriteEvalMotion(md), {}});
    }
    bytes = writers::WritePackage(entries);
    data.reset(new uint8_t[bytes.size()]);
    std::memcpy(data.get(), bytes.data(), bytes.size());
    package = std::make_unique<CMPackage>(data.get(), uint32_t(bytes.size()), nullptr, 1);
    model = static_cast<VtgModelFile*>(CMPackage::FindData(package.get(), "bya_01.vtr"));
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
  VtgModelFile* model = nullptr;
};

// A field whose map is a wall across z = wallZ (when set); it keeps the mask
// of the last map query.
struct WallField final : COFieldProcDouble {
  bool wall = false;
  float wallZ = 0;
  uint32_t lastMask = 0;
  bool IsSettled() override { return true; }
  bool HasActiveEnemies() override { return false; }
  int32_t CountAlertedEnemies() override { return 0; }
  CTObj* FindObjectByKind(uint32_t) override { return nullptr; }
  CMWindow* GetNaviMapWindow() override { return nullptr; }
  void SetPictureChain(CMPictureLink*) override {}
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
  bool Strike(int part, bool damaging) {
    world.attacker = damaging ? &attacker : nullptr;
    attacker.SetAttack(4, 3, 0, 0);
    if (Part(part)->flags & 8) return false;
    Part(part)->flags |= 0x80;
    return true;
  }
};

}  // namespace enemies_test
