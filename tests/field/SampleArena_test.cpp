// The element beast's arena as the sample disc builds it (map 29's pack):
// the field loads it whole, the beast finds its scrolling floor and raises its
// barrier over the arena's five orbs, and the pillars' collision holds the
// player inside the ring until the beast's defeat flag releases it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ArenaRecord.h"
#include "core/CMHeapMng.h"
#include "core/Lzs.h"
#include "core/PowerState.h"
#include "effects/CMEffectMngImp.h"
#include "effects/CMEffectScriptImp.h"
#include "effects/seals/CTEffectBankouKekkai.h"
#include "enemies/bosses/CTBossBankou.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTBg.h"
#include "field/EnemyWorldImp.h"
#include "field/MainMap.h"
#include "graphics/CMPackage.h"
#include "iface/CMEnemyWorld.h"
#include "iface/DefeatFlags.h"
#include "rules/CMSaveBlock.h"
#include "tests/vtg/NearestRay.h"
#include "tools/writers/EffectScriptWriter.h"
#include "vtg/VtgCollide.h"
#include "vtg/VtgModel.h"

#ifdef VOSK_SAMPLE_FILES

namespace {

// Where map29.py puts the beast's home, the orbs and the pillars' ring.
constexpr float kFloor = 19.11f, kHomeZ = -150.0f, kOrbRing = 150.0f, kRingInside = 206.0f;

using vtgtest::Nearest;
using vtgtest::Ray;

class SampleArena : public ::testing::Test {
 protected:
  void SetUp() override {
    g_powerState.Reset();
    GetFieldGlobals() = FieldGlobals{};
    CreateSaveBlock();
    std::ifstream f(std::string(VOSK_SAMPLE_FILES) + "/mapdata/m029.lzs", std::ios::binary);
    const std::vector<uint8_t> packed{std::istreambuf_iterator<char>(f), {}};
    ASSERT_FALSE(packed.empty()) << "no m029.lzs";
    const uint32_t size = LzsDecodedSize(packed.data(), uint32_t(packed.size()));
    ASSERT_NE(size, kLzsError);
    // The holder owns the pack from here, as when the game loads it.
    auto* bytes = static_cast<uint8_t*>(GetHeapMng()->Alloc(size, 64, 1));
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(LzsDecode(packed.data(), uint32_t(packed.size()), bytes, size), size);
    holder_.GetFieldPosition()->mapNo = 29;
    holder_.SetPhase(0xFFFF);
    map_ = new CMPackage(bytes, size, nullptr, 1);
    holder_.SetTaskPackage(1, map_);
    COFieldProcImp::SetLookupLog(&lookups_);
    field_ = field::CreateField(0, &holder_);
    COFieldProcImp::SetLookupLog(nullptr);
    BindEnemyWorld(field::GetEnemyWorldImp());
    script_image_ = writers::WriteEffectScript({});
    script_ = std::make_unique<CMEffectScriptImp>(script_image_.data(), script_image_.size());
    CMEffectScript::Set(script_.get());
    // In the game the map pack heads the chain the effects and the stage
    // look names up in; the field owns it all the same.
    field_->packageChain = map_;
    DestroyEffectMngImp();
    CreateEffectMngImp(map_, nullptr);
  }
  void TearDown() override {
    delete boss_;
    DestroyEffectMngImp();
    CMEffectScript::Set(nullptr);
    if (field_) field_->packageChain = nullptr;
    delete field_;
    BindEnemyWorld(nullptr);
    FreeSaveBlock();
    GetFieldGlobals() = FieldGlobals{};
    g_powerState.Reset();
  }
  // The beast at its home, set up as its first state does.
  void MakeBeast() {
    boss_ = new enemies::CTBossBankou(nullptr, nullptr, nullptr, VtgVector{0, kFloor, kHomeZ, 1});
    boss_->StateInit();
  }
  const VtgCollision* PillarsFile() {
    return static_cast<const VtgCollision*>(field_->FindMapFile("ban_mainx.vtc", true));
  }

  CMMapDataImp holder_;
  CMPackage* map_ = nullptr;
  COFieldProcImp* field_ = nullptr;
  std::vector<COFieldProcImp::MapLookup> lookups_;
  std::vector<uint8_t> script_image_;
  std::unique_ptr<CMEffectScriptImp> script_;
  enemies::CTBossBankou* boss_ = nullptr;
};

TEST_F(SampleArena, TheFieldFindsEveryPartOfTheArena) {
  for (const auto& l : lookups_) EXPECT_TRUE(l.found || !l.required) << l.name;
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(field::MainMapParts[i], nullptr) << i;
    EXPECT_NE(field::MainMapParts[i]->model, nullptr) << "part " << i << " is the placeholder";
  }
  // Only the hall shows until the fight's scene shows the arena.
  EXPECT_GT(field::MainMapParts[0]->alpha, 0.0f);
  for (int i = 1; i <= 4; ++i) EXPECT_FLOAT_EQ(field::MainMapParts[i]->alpha, 0.0f) << i;
  VtgChunk* floor = VtgModel__FindMaterial(&field::MainMapParts[3]->model->root, "Material0001");
  ASSERT_NE(floor, nullptr);
  EXPECT_GE(VtgMaterial__GetLayerCount(floor), 1u);
  for (const char* name : {"kyu.vtr", "sekityuu.vtr", "ken_14.vtr", "ken_15.vtr", "ken_16.vtr", "ken_17.vtr",
                           "ken_18.vtr", "ban_mainx.vtc"})
    EXPECT_NE(field_->FindMapFile(name, true), nullptr) << name;
}

TEST_F(SampleArena, TheBeastRaisesItsBarrierOverTheFiveOrbs) {
  MakeBeast();
  EXPECT_NE(boss_->m_pArenaLayer, nullptr) << "the floor that scrolls under it";
  CTEffectBankouKekkai* barrier = boss_->Barrier();
  ASSERT_NE(barrier, nullptr);
  std::vector<VtgVector> at;
  for (int32_t p = 0; p < 5; ++p) {
    EXPECT_EQ(barrier->GetPartStateValue(p), 6) << "part " << p << " idle";
    at.push_back(*barrier->GetPartPosition(p));
    EXPECT_NEAR(std::hypot(at.back().x, at.back().z - kHomeZ), kOrbRing, 0.5f) << p;
    EXPECT_LT(at.back().y, kFloor) << "above the floor: " << p;
  }
  for (int a = 0; a < 5; ++a)
    for (int b = a + 1; b < 5; ++b)
      EXPECT_GT(std::hypot(at[a].x - at[b].x, at[a].z - at[b].z), 100.0f) << a << " " << b;
}

TEST_F(SampleArena, ThePillarsHoldThePlayerInsideUntilTheBeastIsDefeated) {
  const VtgCollision* pillars = PillarsFile();
  ASSERT_NE(pillars, nullptr);
  // From the beast's home outward, every way: the ring stops the walk.
  for (int k = 0; k < 12; ++k) {
    const float a = 0.5236f * float(k);
    const Nearest n = Ray(pillars, {0, kFloor - 5, kHomeZ, 0}, {std::cos(a), 0, std::sin(a), 0});
    EXPECT_EQ(n.name, "TH_WALL") << k;
    EXPECT_NEAR(n.t, kRingInside, 3.0f) << k;
  }
  MakeBeast();
  const uint32_t records = field_->GetHitList()->count;
  enemies::FieldBankouStage().ShowArena(true);
  ExpectArenaHeldUntilTheBeastsDefeat(field_, records);
}

}  // namespace

#endif
