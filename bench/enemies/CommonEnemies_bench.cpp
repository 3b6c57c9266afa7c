// Thirty common enemies around a moving player: their decisions and state
// handlers once per frame over a field double, for the frame budget.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "enemies/CTCommonEnemy.h"
#include "enemies/EnemyState.h"
#include "iface/CMEnemyWorld.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/enemies/EnemyWorldDouble.h"

namespace {

using Target = enemies_test::PointObj;

struct World final : CMEmptyEnemyWorldDouble {
  Target player;
  const VtgVector* PlayerPosition() override { return &player.at; }
  float PlayerFacingYawFrom(const VtgVector& p) override { return p.w; }
  CTObj* PlayerObject() override { return &player; }
  bool GroundAt(uint32_t, const VtgVector&, float* y) override {
    *y = 0;
    return true;
  }
};

// Motions advance by a fixed step, as a loaded set would.
class Enemy final : public enemies::CTCommonEnemy {
 public:
  Enemy() : CTCommonEnemy(nullptr, nullptr, nullptr, 0) {}
  void PlayMotion(int32_t m, float, float, bool once_, float from) override {
    playing = m, phase = from, once = once_;
  }
  uint32_t PlayingMotion() override { return uint32_t(playing); }
  float GetMotionPhase() override { return phase; }
  // A looping motion never reports an end; a one-shot does once its phase has reached 1.
  bool IsMotionEnded() override { return once && phase >= 1.0f; }
  bool IsBlendDone() override { return true; }
  float MotionLength(int32_t) override { return 1.0f; }
  // Attack events are reported in the second half of a motion, and chaining opens slightly later,
  // at 0.6.
  int32_t RunAttackEvents(int32_t, uint32_t) override { return phase > 0.5f ? 1 : 0; }
  bool CanChainAttack(int32_t) override { return phase >= 0.6f; }
  int32_t MoveWithCollision(VtgVector* v) override {
    position.x += v->x, position.z += v->z;
    return 0;
  }
  // Decisions and the state handler see the phase left by the previous frame, since it advances
  // last. At 0.04 a frame a motion takes about 25 frames; a one-shot then holds at 1, while a loop
  // keeps the remainder.
  void Frame() {
    ++rec.frame;
    PreState(rec);
    RunState(rec);
    phase = phase + 0.04f;
    if (phase >= 1.0f) phase = once ? 1.0f : phase - 1.0f;
  }
  int32_t playing = 0;
  float phase = 0;
  bool once = false;
};

void BM_CommonEnemies(benchmark::State& state) {
  enemies::ResetEnemyState();
  World world;
  BindEnemyWorld(&world);
  std::vector<std::unique_ptr<Enemy>> list;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto e = std::make_unique<Enemy>();
    // Thirty enemies 0.21 radians apart span 29 * 0.21 = 6.09, almost a full circle, at radii from
    // 40 to 69.
    const float a = float(i) * 0.21f;
    e->position = {std::cos(a) * (40.0f + float(i)), 0, std::sin(a) * (40.0f + float(i)), 0};
    e->m_vHome = e->position;
    e->m_cSense.m_pTarget = &world.player;
    // Far more than the starting distances, which are at most 69 + 30 = 99.
    e->m_cSense.m_fSightRange = 300.0f;
    e->swordNode = 0;
    list.push_back(std::move(e));
  }
  int32_t frame = 0;
  for (auto _ : state) {
    world.player.at = {std::cos(float(frame) * 0.01f) * 30.0f, 0, std::sin(float(frame) * 0.01f) * 30.0f, 0};
    for (auto& e : list) e->Frame();
    ++frame;
  }
  // The enemies are destroyed while the world is still bound.
  list.clear();
  BindEnemyWorld(nullptr);
}
BENCHMARK(BM_CommonEnemies)->Arg(30);

}  // namespace

BENCHMARK_MAIN();
