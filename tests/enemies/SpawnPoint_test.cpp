// Spawn points over synthetic records: triggers, cooldown and the one spawn
// a frame, link groups, limits and budgets, gates, live counts, the map
// objects, the defeat flags and the drop's single spawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "EnemyWorldDouble.h"
#include "actors/CTValObj.h"
#include "core/Trace.h"
#include "enemies/CTLargeEnemy.h"
#include "enemies/EnemyTrace.h"
#include "rules/CTCharStatus.h"
#include "iface/DefeatFlags.h"
#include "tools/writers/SpawnTableWriter.h"

namespace {

using enemies::CTSpawnPoint;
using enemies::SpawnPointList;
using enemies_test::RecordingFactory;
using enemies_test::WorldDouble;
using writers::SpawnPlacementRecord;

class SpawnPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    enemies::ResetEnemyState();
    BindEnemyWorld(&world_);
    BindEventFlags(&events_);
    enemies::SetEnemyFactory(&factory_);
    world_.player = {100, 0, 0, 0};  // far from every point at the origin
  }
  void TearDown() override {
    delete list_;
    enemies::SetEnemyFactory(nullptr);
    BindEventFlags(nullptr);
    BindEnemyWorld(nullptr);
    enemies::ResetEnemyState();
  }
  // Respawning points at the origin facing -z (yaw 0).
  static SpawnPlacementRecord Point(uint8_t kind = 0x23) {
    SpawnPlacementRecord r;
    r.radius = 60;
    r.kind = kind;
    return r;
  }
  void Load(const std::vector<SpawnPlacementRecord>& records) {
    records_.clear();
    for (const auto& r : records) records_.push_back(writers::WriteSpawnRecord(r));
    list_ = new SpawnPointList;
    for (auto& r : records_) list_->Append(new CTSpawnPoint(r.data()));
  }
  // Loaded with the player at the points' side: inside their radius, past
  // the eight units where nothing triggers.
  void LoadBeside(const std::vector<SpawnPlacementRecord>& records) {
    Load(records);
    world_.player = {30, 0, 0, 0};
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) SpawnPointList::UpdateAll(list_);
  }
  // The one point loaded, the player at its side: the frames until the point
  // is gone (`most` when it stays).
  int FramesUntilGone(const SpawnPlacementRecord& r, int most) {
    LoadBeside({r});
    int frames = 0;
    while (list_->count == 1 && frames < most) Step(), ++frames;
    return frames;
  }
  WorldDouble world_;
  enemies_test::EventFlagsDouble events_;
  RecordingFactory factory_;
  std::vector<std::vector<uint8_t>> records_;
  SpawnPointList* list_ = nullptr;
};

TEST_F(SpawnPoints, TwoReadyPointsSpawnInTwoFrames) {
  LoadBeside({Point(0x23), Point(0x24)});
  Step();
  ASSERT_EQ(factory_.calls.size(), 1u);
  EXPECT_EQ(factory_.calls[0].kind, 0x23);
  EXPECT_TRUE(factory_.calls[0].alerted);
  Step();
  ASSERT_EQ(factory_.calls.size(), 2u);
  EXPECT_EQ(factory_.calls[1].kind, 0x24);
}

TEST_F(SpawnPoints, TriggerDistanceAndCooldown) {
  SpawnPlacementRecord r = Point();
  r.respawnDelay = 5;
  Load({r});
  world_.player = {7.9f, 0, 0, 0};
  Step(10);
  EXPECT_TRUE(factory_.calls.empty()) << "within 8 units never triggers";
  world_.player = {60.0f, 0, 0, 0};
  Step();
  EXPECT_TRUE(factory_.calls.empty()) << "the radius itself is outside";
  world_.player = {59.0f, 0, 0, 0};
  Step();
  ASSERT_EQ(factory_.calls.size(), 1u);
  const uint32_t serial = list_->sentinel->next->point->m_nSerial;
  // The cooldown is the delay plus the serial plus 1 frames of waiting.
  Step(int(5 + serial + 1));
  EXPECT_EQ(factory_.calls.size(), 1u);
  Step();
  EXPECT_EQ(factory_.calls.size(), 2u);
  world_.player = {500.0f, 0, 0, 0};
  Step(40);
  EXPECT_EQ(factory_.calls.size(), 2u) << "triggered, but nothing is made 300 or more away";
}

TEST_F(SpawnPoints, FrontTriggerNeedsThePlayerInFront) {
  SpawnPlacementRecord r = Point();
  r.flags |= 0x10;
  Load({r});
  world_.player = {0, 0, 30, 0};  // behind: yaw 0 faces -z
  Step(5);
  EXPECT_TRUE(factory_.calls.empty());
  world_.player = {0, 0, -30, 0};
  Step();
  EXPECT_EQ(factory_.calls.size(), 1u);
}

TEST_F(SpawnPoints, ALinkGroupTriggersAllItsPointsOnce) {
  SpawnPlacementRecord a = Point(), b = Point(0x24), c = Point(0x25);
  a.onceWord = b.onceWord = 7;
  b.x = c.x = 1000;  // far from the player
  b.spawnLimit = c.spawnLimit = 1;
  LoadBeside({a, b, c});
  Step();
  ASSERT_EQ(factory_.calls.size(), 1u);
  EXPECT_EQ(records_[1][30], 0) << "the group is spent";
  EXPECT_EQ(records_[0][30], 0);
  EXPECT_EQ(list_->sentinel->next->next->point->m_bTriggered, 1) << "b, triggered without the player";
  EXPECT_EQ(list_->sentinel->prev->point->m_bTriggered, 0) << "c is in no group";
  world_.player = {1000, 0, 30, 0};  // b made only within 300 of it
  Step();
  ASSERT_EQ(factory_.calls.size(), 2u);
  EXPECT_EQ(factory_.calls[1].kind, 0x24);
}

TEST_F(SpawnPoints, MaximumEndsThePointAndSetsItsFlag) {
  SpawnPlacementRecord r = Point();
  r.spawnLimit = 3;
  r.defeatFlag = 40;
  FramesUntilGone(r, 100);
  EXPECT_EQ(factory_.calls.size(), 3u);
  EXPECT_EQ(list_->count, 0u) << "gone in the frame of its third spawn";
  EXPECT_TRUE(TestDefeatFlag(40));
  EXPECT_EQ(enemies::TestAndSetDefeatFlag(40), 1) << "a set flag answers 1 and stays set";
  EXPECT_TRUE(TestDefeatFlag(40));
}

TEST_F(SpawnPoints, ReadyBudgetExhaustsThePoint) {
  SpawnPlacementRecord r = Point();
  r.lifetime = 4;
  r.respawnDelay = 6;
  r.defeatFlag = 41;
  const int frames = FramesUntilGone(r, 200);
  // Only the ready frames count, not the cooldown: each of the four spawns,
  // the fifth ends the point without one.
  EXPECT_EQ(factory_.calls.size(), 4u);
  EXPECT_EQ(list_->count, 0u);
  EXPECT_GT(frames, 5 * 6);
  EXPECT_TRUE(TestDefeatFlag(41));
}

TEST_F(SpawnPoints, GateFlagHoldsThePointBack) {
  SpawnPlacementRecord r = Point();
  r.gateFlag = 12;
  LoadBeside({r});
  Step(3);
  EXPECT_TRUE(factory_.calls.empty());
  EXPECT_EQ(list_->sentinel->next->point->m_bTriggered, 0) << "nothing happens before the gate";
  events_.flags[12] = true;
  Step();
  EXPECT_EQ(factory_.calls.size(), 1u);
}

TEST_F(SpawnPoints, LiveLimitByCountMode) {
  for (uint8_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(int(mode));
    TearDown();
    SetUp();
    factory_.calls.clear();
    SpawnPlacementRecord r = Point();
    r.flags = uint8_t(0x80 | mode);
    r.liveLimit = 2;
    LoadBeside({r});
    for (int32_t& n : world_.live) n = 5;
    world_.live[mode] = 2;
    Step();
    EXPECT_EQ(world_.liveModeAsked, mode);
    EXPECT_TRUE(factory_.calls.empty()) << "at the limit";
    world_.live[mode] = 1;
    Step();
    EXPECT_EQ(factory_.calls.size(), 1u);
  }
}

TEST_F(SpawnPoints, ChestAndBarrierAreMadeAndEndThePoint) {
  SpawnPlacementRecord chest = Point(0xFE), wall = Point(0xFF);
  chest.parameterWord = 88;
  chest.secondWord = 3;  // the chest's contents
  chest.yaw = 0.5f;
  wall.parameterWord = 77;
  wall.yaw = 0;
  Load({chest, wall});
  Step();
  EXPECT_EQ(list_->count, 0u);
  ASSERT_EQ(world_.chests.size(), 1u);
  EXPECT_EQ(world_.chests[0].word, 3);
  EXPECT_EQ(world_.chests[0].flag, 88);
  EXPECT_FLOAT_EQ(world_.chests[0].yaw, 0.5f);
  ASSERT_EQ(world_.barriers.size(), 1u);
  EXPECT_EQ(world_.barriers[0].flag, 77);
  // Yaw 0 faces -z: w = -pi/2, the direction (0, 0, -1).
  EXPECT_NEAR(world_.barriers[0].at.x, 0.0f, 1e-6f);
  EXPECT_NEAR(world_.barriers[0].at.z, -1.0f, 1e-6f);
  EXPECT_TRUE(factory_.calls.empty());
}

TEST_F(SpawnPoints, FlagsPastTheTableAreIgnored) {
  std::vector<std::string> log;
  enemies::SetEnemyLogSink([&](const char* t) { log.push_back(t); });
  SpawnPlacementRecord r = Point();
  r.spawnLimit = 1;
  r.defeatFlag = 600;
  r.parameterWord = 601;
  LoadBeside({r});
  Step();
  EXPECT_EQ(list_->count, 0u);
  EXPECT_FALSE(TestDefeatFlag(600));
  EXPECT_EQ(enemies::TestAndSetDefeatFlag(600), 0);
  EXPECT_FALSE(TestDefeatFlag(600));
  for (const uint32_t w : enemies::GetEnemyState().defeat) EXPECT_EQ(w, 0u) << "no bit set elsewhere";
  EXPECT_EQ(log.size(), 1u) << "once for the record";
  enemies::SetEnemyLogSink(nullptr);
}

TEST_F(SpawnPoints, SingleSpawnAndTheDropsPlacement) {
  SpawnPlacementRecord r = Point();
  r.flags |= 4 | 8 | 0x10;
  r.rangeWord = 50;  // within 250
  Load({r});
  world_.player = {0, 0, 260, 0};
  Step();
  EXPECT_TRUE(factory_.calls.empty());
  world_.player = {0, 0, 240, 0};
  Step();
  ASSERT_EQ(factory_.calls.size(), 1u);
  EXPECT_FALSE(factory_.calls[0].alerted);
  EXPECT_TRUE(factory_.calls[0].useCone);
  EXPECT_FLOAT_EQ(factory_.calls[0].at.w, 0.25f) << "turned to the player";
  EXPECT_EQ(list_->count, 0u);

  world_.player = {0, 0, 351, 0};
  enemies::SpawnEnemyAt(0, 0, 0);
  EXPECT_EQ(factory_.calls.size(), 1u);
  world_.player = {0, 0, 349, 0};
  enemies::GetEnemyState().spawnGate = 1;
  enemies::SpawnEnemyAt(0, 0, 0);
  ASSERT_EQ(factory_.calls.size(), 2u);
  EXPECT_EQ(factory_.calls[1].kind, 0x4D);
  EXPECT_EQ(enemies::GetEnemyState().spawnGate, 0);
}

TEST_F(SpawnPoints, NewPointsTakeWrappingSerials) {
  std::vector<SpawnPlacementRecord> many(10, Point());
  for (auto& r : many) r.flags |= 0x40;  // cleared by the point
  Load(many);
  uint32_t expect = 1;
  for (auto* n = list_->sentinel->next; n != list_->sentinel; n = n->next, expect = (expect + 1) & 7)
    EXPECT_EQ(n->point->m_nSerial, expect);
  for (const auto& r : records_) EXPECT_EQ(r[24] & 0x40, 0);
}

// One record laid out by hand, as the table's offsets read: a respawning
// point at (10, 2, -30), radius 45, yaw 1.0, budget 0, limit 2, flags
// 0x80|0x08, delay 3, live limit 0, flag 9, group 0, kind 0x24, group 5,
// flag number 300, yaw offset 0, near 0, sight 120, gate 0, variant 1,
// attack byte 4.
TEST_F(SpawnPoints, HandLaidRecordReadsAsTheTableSays) {
  const uint8_t bytes[48] = {
      0x00, 0x00, 0x20, 0x41, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0xF0, 0xC1,  // x, y, z
      0x00, 0x00, 0x34, 0x42,                                                  // radius 45
      0x00, 0x00, 0x80, 0x3F,                                                  // yaw 1
      0x00, 0x00, 0x02, 0x00, 0x88, 0x03, 0x00, 0x00,                          // budget, limit, phase, flags...
      0x09, 0x00, 0x00, 0x00,                                                  // flag 9, group 0
      0x24, 0x05, 0x2C, 0x01, 0x00, 0x00, 0x00, 0x00,                          // kind, group, 300, yaw off
      0x00, 0x00, 0x78, 0x00, 0x00, 0x00, 0x01, 0x04,                          // near, sight, gate, var, atk
  };
  SpawnPlacementRecord r;
  r.x = 10, r.y = 2, r.z = -30, r.radius = 45, r.yaw = 1.0f, r.spawnLimit = 2, r.flags = 0x88;
  r.respawnDelay = 3, r.defeatFlag = 9, r.kind = 0x24, r.parameterNibble = 5, r.parameterWord = 300;
  r.rangeWord = 120, r.variant = 1, r.levelByte = 4;
  const std::vector<uint8_t> written = writers::WriteSpawnRecord(r);
  EXPECT_EQ(0, std::memcmp(written.data(), bytes, 48)) << "the writer lays it out the same";
  uint8_t copy[48];
  std::memcpy(copy, bytes, 48);
  CTSpawnPoint p(copy);
  EXPECT_FLOAT_EQ(p.m_vPosition.x, 10.0f);
  EXPECT_FLOAT_EQ(p.m_vPosition.z, -30.0f);
  EXPECT_FLOAT_EQ(p.m_vPosition.w, 1.0f);
  EXPECT_FLOAT_EQ(p.m_fTriggerRadius, 45.0f);
  EXPECT_EQ(p.m_pParams.Kind(), 0x24);
  EXPECT_EQ(p.m_pParams.Group(), 5);
  EXPECT_EQ(p.m_pParams.FlagNumber(), 300);
  EXPECT_FLOAT_EQ(p.m_pParams.NearRange(), 200.0f) << "0 means 200";
  EXPECT_FLOAT_EQ(p.m_pParams.SightRange(), 120.0f);
  EXPECT_EQ(p.m_pParams.Variant(), 1);
  EXPECT_EQ(p.m_pParams.MaxAttackers(), 3);
  const enemies::SpawnRecordView v{copy};
  EXPECT_EQ(v.MaxSpawns(), 2);
  EXPECT_EQ(v.Cooldown(), 3);
  EXPECT_EQ(v.ExhaustFlag(), 9);
  EXPECT_TRUE(v.FacePlayer());
  EXPECT_FALSE(v.SingleSpawn());
}

// A large enemy of the kind, doing nothing, for the trace lines.
class IdleKind final : public enemies::CTLargeEnemy {
 public:
  explicit IdleKind(uint8_t kind) : CTLargeEnemy(nullptr, nullptr, nullptr, nullptr, 0) {
    status = new CTCharStatus(kind, 0);
  }
  void Think() override {}
  void OnHit() override {}
};

struct MakingFactory final : enemies::EnemyFactory {
  std::vector<std::unique_ptr<IdleKind>> made;
  CTObj* Create(CTSpawnPoint*, const enemies::SpawnParams& params, const VtgVector& at, bool, bool) override {
    made.push_back(std::make_unique<IdleKind>(params.Kind()));
    made.back()->position = at;
    return made.back().get();
  }
};

std::string ReadAll(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buf[256];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

// Points keep the number of their appending when one before them ends; a
// spawn names the enemy by the number the enemies lines give it.
TEST_F(SpawnPoints, TraceLinesOfPointsSpawnsAndDefeats) {
  MakingFactory making;
  enemies::SetEnemyFactory(&making);
  SpawnPlacementRecord once = Point(0x23);
  once.spawnLimit = 1;
  once.defeatFlag = 40;
  SpawnPlacementRecord far = Point(0x24);
  far.x = 500;
  Load({once, far});
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  std::string unknown;
  ASSERT_TRUE(SetTraceTopics("enemies,spawns", out, &unknown));
  world_.player = {30, 0, 40, 0};
  SetTraceFrame(3);
  Step();
  ASSERT_EQ(making.made.size(), 1u);
  IdleKind* e = making.made[0].get();
  enemies::TraceEnemy(e);
  SetTraceFrame(4);
  Step();
  ClearTrace();
  const std::string id = std::to_string(e->traceId);
  char line[160];
  std::snprintf(line, sizeof line, "3 enemies id=%s kind=0x23 state=0 hp=%d pos=0.00,0.00,0.00 dist=50.00\n", id.c_str(),
                int(e->status->GetHp()));
  EXPECT_EQ(ReadAll(out), "3 spawns point=0 kind=0x23 id=" + id +
                              "\n"
                              "3 spawns defeat=40\n"
                              "3 enemies point=1 state=1 spawned=0\n" +
                              line + "4 enemies point=1 state=1 spawned=0\n");
  std::fclose(out);
  enemies::SetEnemyFactory(&factory_);
}

// The enemies and the actors draw their trace numbers from one counter.
TEST(EnemyTrace, LargeEnemiesAndActorsShareTheirNumbers) {
  IdleKind a(0x4B);
  actors::CTValObj actor(nullptr, nullptr, nullptr, 0);
  IdleKind b(0x4C);
  EXPECT_EQ(actor.traceId, a.traceId + 1);
  EXPECT_EQ(b.traceId, actor.traceId + 1);
  EXPECT_EQ(enemies::EnemyTraceId(&actor), actor.traceId);
  EXPECT_EQ(enemies::EnemyTraceId(&b), b.traceId);
  enemies_test::PointObj other;
  EXPECT_EQ(enemies::EnemyTraceId(&other), 0);
}

}  // namespace
