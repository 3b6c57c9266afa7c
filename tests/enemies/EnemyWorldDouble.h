// A field for the enemies' tests: a player that is moved by hand, live counts
// per mode, the chests, walls and pack loads asked for, and a factory that
// records what it is asked to make.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "enemies/CTSpawnPoint.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "iface/CMEnemyWorld.h"
#include "iface/CMEventFlags.h"
#include "iface/CTObj.h"
#include "platform/Power.h"
#include "tests/common/EnemyWorldDouble.h"
#include "tests/common/EventFlagsDouble.h"
#include "tests/common/PointObj.h"

namespace enemies_test {

// The number indexes the array directly, so callers must keep it within 0 to 511.
struct EventFlagsDouble final : CMEventFlagsDouble {
  bool flags[512] = {};
  bool Test(int32_t n) override { return flags[n]; }
  void Set(int32_t n, bool on) override { flags[n] = on; }
};

struct WorldDouble final : CMEnemyWorldDouble {
  VtgVector player{0, 0, 0, 0};
  bool hasPlayer = true;
  int32_t live[4] = {};
  // Stays -1 until a count is asked for, which tells "never asked" apart from mode 0.
  int32_t liveModeAsked = -1;
  struct Made {
    VtgVector at;
    float yaw;
    uint16_t word, flag;
  };
  std::vector<Made> chests, barriers;
  std::vector<std::string> loads;
  // Grows in step with loads: entry i is the lock depth at the moment loads[i] was requested.
  std::vector<int> lockDepthAtLoad;
  CMPackage* chain = nullptr;
  // Held as plain pointers that this double never deletes, so the test has to free them.
  std::vector<CTObj*> adopted;

  const VtgVector* PlayerPosition() override { return hasPlayer ? &player : nullptr; }
  float PlayerFacingYawFrom(const VtgVector&) override { return 0.25f; }
  int32_t CountLiveEnemies(int32_t mode, int32_t) override {
    liveModeAsked = mode;
    // The mask keeps the index within the four counts, while liveModeAsked keeps the mode
    // unmasked: mode 6 reads live[2] and records 6.
    return live[mode & 3];
  }
  void MakeChest(const VtgVector& at, float yaw, uint16_t word, uint16_t flag) override {
    chests.push_back({at, yaw, word, flag});
  }
  void MakeBarrier(const VtgVector& at, const VtgVector& dir, uint16_t flag) override {
    // A barrier reuses the chest record with other meanings: its direction goes in the at field,
    // the position's w in yaw, and word is 0. The position's x, y and z are not kept.
    barriers.push_back({dir, at.w, 0, flag});
  }
  CMPackage* PackageChain() override { return chain; }
  void LoadPackage(const char* path) override {
    loads.push_back(path);
    lockDepthAtLoad.push_back(power::LockDepth());
  }
  void AdoptEnemy(CTObj* enemy, bool) override { adopted.push_back(enemy); }
  // Flat ground at y 0 everywhere unless the test says otherwise.
  std::function<bool(const VtgVector&, float*)> ground = [](const VtgVector&, float* y) {
    *y = 0;
    return true;
  };
  uint32_t groundMask = 0;
  // The mask is only recorded, not passed on, so a replaced ground function answers from the
  // position alone.
  bool GroundAt(uint32_t mask, const VtgVector& at, float* y) override {
    groundMask = mask;
    return ground(at, y);
  }
  bool unhittable = false;
  bool TargetUnhittable(CTObj*) override { return unhittable; }
  const VtgVector* eye = nullptr;
  const VtgVector* dir = nullptr;
  const VtgVector* CameraEye() override { return eye; }
  const VtgVector* CameraDirection() override { return dir; }
  // Set apart from player and hasPlayer: moving one does not move the other, so a test that needs
  // both must keep them in step.
  CTObj* playerObject = nullptr;
  CTObj* PlayerObject() override { return playerObject; }
  int32_t map = 0;
  int32_t MapNumber() override { return map; }
  uint8_t actorGates[19] = {}, enemyGates[4] = {};
  uint8_t* ActorSoundGate(int32_t n) override { return n >= 0 && n < 19 ? &actorGates[n] : nullptr; }
  // Only gates 8 to 11 exist here, shifted down to 0 to 3: gate 10 is enemyGates[2], and gate 7 or
  // 12 gives null. The caller gets a pointer into the array, so what it writes stays visible to
  // the test.
  uint8_t* SoundGate(int32_t n) override { return n >= 8 && n < 12 ? &enemyGates[n - 8] : nullptr; }
  int32_t bossCameraWord = 0;
  void SetBossCameraWord(int32_t w) override { bossCameraWord = w; }
  VtgVector bossEye{}, bossDir{};
  void SetBossCamera(const VtgVector& e, const VtgVector& d) override { bossEye = e, bossDir = d; }
};

// A placed object that is only a position.
struct PointObj final : PointObjOf<CTObj> {};

struct RecordingFactory final : enemies::EnemyFactory {
  struct Call {
    enemies::CTSpawnPoint* point;
    uint8_t kind;
    VtgVector at;
    bool alerted, useCone;
  };
  std::vector<Call> calls;
  CTObj* Create(enemies::CTSpawnPoint* point, const enemies::SpawnParams& params, const VtgVector& at, bool alerted,
                bool useCone) override {
    calls.push_back({point, params.Kind(), at, alerted, useCone});
    // Nothing is built, so the caller must cope with null; the test reads the request from calls.
    return nullptr;
  }
};

}  // namespace enemies_test
