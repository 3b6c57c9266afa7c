// The field's own world host over a field without a disc: the hit spark
// through player 1's hit effect, the beast summon a pickup starts, and the
// companion as the second collector.
#include <gtest/gtest.h>

#include <vector>

#include "actors/CTParticleSpawn.h"
#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "core/PowerState.h"
#include "field/CMMapDataImp.h"
#include "field/COFieldProcImp.h"
#include "field/CTActorSlot.h"
#include "field/WorldHost.h"
#include "field/WorldHostImp.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/field/FreshFieldTest.h"

namespace {

std::vector<actors::CTParticleRequest>& Spawned() {
  static std::vector<actors::CTParticleRequest> requests;
  return requests;
}
bool Record(const actors::CTParticleRequest& r) {
  Spawned().push_back(r);
  return true;
}

class FieldWorldHost : public FreshFieldTest {
 protected:
  void SetUp() override {
    FreshFieldTest::SetUp();
    WithSaveBlock();
    host_ = field::GetFieldWorldHost();
  }
  void Release() override {
    actors::SetParticleSpawner(nullptr);
    Spawned().clear();
  }
  // Map 10: no phase pack, no gimmicks; flag 1 brings the companion.
  void Make(uint32_t flags) {
    *holder_.GetFlags() = (*holder_.GetFlags() & ~1u) | flags;
    MakeField(10);
  }
  field::CTWorldHost* host_ = nullptr;
};

TEST_F(FieldWorldHost, TheHitSparkIsPlayerOnesHitEffectAtThePoint) {
  Make(0);
  actors::SetParticleSpawner(Record);
  const VtgVector at{1.0f, -2.0f, 3.0f, 1.0f};
  struct Case {
    int32_t last;
    std::vector<std::pair<int32_t, int32_t>> kinds;  // kind, texture set
  } cases[] = {
      {1, {{8, 16}, {9, 2}, {9, 2}, {9, 2}, {9, 2}, {9, 2}, {9, 2}}},  // a seal's, a gate's blow that did nothing
      {0, {{13, 15}, {13, 14}}},                                       // a gate's blow that hurt
  };
  for (const Case& c : cases) {
    Spawned().clear();
    host_->SpawnHitSpark(at, c.last);
    ASSERT_EQ(Spawned().size(), c.kinds.size()) << c.last;
    for (size_t i = 0; i < c.kinds.size(); ++i) {
      EXPECT_EQ(Spawned()[i].kind, c.kinds[i].first) << c.last << " " << i;
      EXPECT_EQ(Spawned()[i].textureSet, c.kinds[i].second) << c.last << " " << i;
      EXPECT_EQ(Spawned()[i].position.z, 3.0f);
    }
  }
}

// As a beast item of the quick slot: level 1, the pickup's element, state 114.
TEST_F(FieldWorldHost, ABeastPickupSummonsThePlayersBeast) {
  Make(1);
  actors::CTPlayer* player = actors::GetPlayer1();
  ASSERT_NE(player, nullptr);
  host_->StartBeastSummon(0, 3, 27);
  EXPECT_EQ(player->rec.state, 114);
  EXPECT_EQ(player->beastElement, 3);
  EXPECT_EQ(player->beastLevel, 1);
  EXPECT_EQ(player->itemBeast, 1) << "no call sound";
  actors::CTPartyChar* c = Companion();
  ASSERT_NE(c, nullptr);
  const int32_t state = c->rec.state;
  host_->StartBeastSummon(1, 3, 27);
  EXPECT_EQ(c->rec.state, state) << "only a player summons";
  host_->StartBeastSummon(0, 7, 27);  // no such element: nothing
  EXPECT_EQ(player->beastElement, 3);
}

TEST_F(FieldWorldHost, TheCompanionIsTheSecondCollector) {
  Make(1);
  actors::CTPartyChar* c = Companion();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(host_->CollectorPosition(0), actors::GetPlayer1()->GetPosition());
  EXPECT_EQ(host_->CollectorPosition(1), c->GetPosition());
  EXPECT_EQ(host_->CollectorStatus(1), c->status);
  c->thinkOff = 1;  // standing for a scene
  EXPECT_EQ(host_->CollectorPosition(1), nullptr);
  c->thinkOff = 0;
  delete field_;
  field_ = nullptr;
  Make(0);
  EXPECT_EQ(Companion(), nullptr);
  EXPECT_EQ(host_->CollectorPosition(1), nullptr) << "no companion, no second collector";
  EXPECT_EQ(host_->CollectorStatus(1), nullptr);
}

}  // namespace
