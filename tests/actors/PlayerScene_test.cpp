// The player's spawn, scene, level-up and death states, frame by frame: a
// player whose motion is scripted (the test says when it has ended and at
// which phase it stands), a recording field and particle system, the field's
// hit registry for the sphere flags, and the platform's power lock.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTHitReaction.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPlayer.h"
#include "tests/common/RecordingPlayerField.h"
#include "core/CMCallLog.h"
#include "core/CMPadMng.h"
#include "field/CTActorHitsImp.h"
#include "field/CTHitObj.h"
#include "platform/Power.h"
#include "rules/CMSaveBlock.h"
#include "rules/CTCharStatus.h"
#include "tests/field/SyntheticRoom.h"

namespace {

using namespace actors;
using actors::CTPlayer;
using actors::CTValObj;

// Built on null model and packages, so no real motion runs: the state handlers ask the overrides
// below, which answer from plain fields. A test sets ended or phase, runs a handler and reads the
// state it chose. The fields keep their values between calls until a test or an override changes
// them.
class ScenePlayer final : public CTPlayer {
 public:
  explicit ScenePlayer(uint32_t id = 0x80000001u) : CTPlayer(nullptr, nullptr, nullptr, "sin", kPlayerMotionCount, id) {}
  bool IsMotionEnded() override { return ended; }
  float GetMotionPhase() override { return phase; }
  // Starting a slot clears ended, as a fresh motion is not over. A handler that enters a new state
  // through here therefore waits there until the test sets ended again.
  void PlaySlot(int32_t slot, float, float, float, bool) override { slots.push_back(slot), ended = false; }
  void SetMotionSpeed(float s) override { motionSpeed = s; }
  float GetMotionSpeed() override { return motionSpeed; }
  // One frame of the states this file owns: the status events, then the handler.
  void Frame() {
    // The frame count moves on here. Tests that call UpdateStatusEvents or RunClassState directly
    // skip this step and examine one half of a frame on its own.
    ++rec.frame;
    UpdateStatusEvents(rec);
    RunClassState(rec);
  }
  bool ended = false;
  float phase = 0.0f, motionSpeed = 1.0f;
  std::vector<int32_t> slots;
};

// One list serves the whole process, because Record is a plain function with no object to write
// to. The fixture empties it, and tests empty it again just before the step they examine, so
// particles raised by earlier steps are not counted.
std::vector<CTParticleRequest>& Particles() {
  static std::vector<CTParticleRequest> made;
  return made;
}
// Stand-by storage for the flag words that requests ask for. The index is the list's size after
// the push, modulo 64: the first request gets word 1, the 64th gets word 0 and the 65th shares
// word 1 with the first.
uint32_t g_flagWords[64];
bool Record(const CTParticleRequest& r) {
  Particles().push_back(r);
  // Both out pointers are optional, so each is tested before it is written.
  if (r.flagWord) *r.flagWord = &g_flagWords[Particles().size() % 64];
  // No manager: the reference keeps its particle but answers null.
  static CTParticle kept;
  // The same static particle answers each request that wants a reference. It outlives the players,
  // so a reference held until a player's destruction still points at a live object.
  if (r.made) *r.made = ParticleRef(&kept);
  return true;
}

// Installs the global hooks a player depends on (hit registry, field, particle spawner, game mode,
// power lock) and takes them down again. A test must make its players through Make(), so that they
// are destroyed while those hooks are still in place.
class PlayerScene : public ::testing::Test {
 protected:
  PlayerScene() {
    SetActorHits(GetFieldActorHits());
    SetPlayerField(&field);
    SetParticleSpawner(Record);
    Particles().clear();
    SetGameMode(0);
    power::Reset();
  }
  ~PlayerScene() override {
    // Players go first: destroying one can release the death lock and involves the sphere it got
    // from the registry, so the globals cleared below must still be set at this point.
    players.clear();
    SetVersusQuery(nullptr);
    SetParticleSpawner(nullptr);
    SetPlayerField(nullptr);
    SetActorHits(nullptr);
    SetGameMode(0);
    power::Reset();
  }
  // The players are held by pointer, so a returned reference stays valid when a later Make() grows
  // the vector. It ends with players.clear(), after which a test must not use it.
  ScenePlayer& Make(uint32_t id = 0x80000001u) {
    players.push_back(std::make_unique<ScenePlayer>(id));
    return *players.back();
  }
  uint32_t Sphere(ScenePlayer& p) { return p.SphereFlags(); }

  // Declared first and so destroyed last, after the players and the field.
  room::Registry registry;
  RecordingPlayerField field;
  std::vector<std::unique_ptr<ScenePlayer>> players;
};

// The versus query is a plain function pointer and its lambda can capture nothing, so the answer
// lives here. The fixture removes the query but does not reset this value; a test that installs
// the query sets it first.
bool g_versus = false;

// Runs the spawn handler once per case. The sword is shown and yaw is written directly beforehand,
// so the hidden sword and the copied desiredYaw can only come from the handler.
TEST_F(PlayerScene, TheSpawnSetsUpAndStandsOrTakesTheVersusPoseOnlyInAMatch) {
  struct Case {
    bool versus;
    bool second;
    int32_t state;
    uint8_t sphereKind;
  } cases[] = {{false, false, kPlayerStand, 0}, {true, false, kPlayerVersusStart, 0}, {true, true, kPlayerVersusStart, 3}};
  for (const Case& c : cases) {
    g_versus = c.versus;
    SetVersusQuery([] { return g_versus; });
    ScenePlayer& p = Make(c.second ? 1u : 0x80000001u);
    p.isSecondPlayer = c.second ? 1 : 0;
    p.position = {12, -3, 40, 1};
    p.yaw = 0.7f;
    p.ShowSword(true);
    // Static because the player stores the pointer, and the players outlive the loop pass that
    // made them.
    static const int32_t chain[kChainEntries] = {5, 6, 7, -1, -1, -1, -1, -1, -1, -1, -1};
    p.chainList = chain;
    p.rec.state = kPlayerSpawn;
    p.RunClassState(p.rec);
    EXPECT_EQ(p.rec.state, c.state) << c.versus;
    EXPECT_EQ(p.rec.flags & (AF_NO_CULL | AF_PLAYER | AF_SHEATHED), AF_NO_CULL | AF_PLAYER | AF_SHEATHED);
    EXPECT_FALSE(p.SwordShown());
    EXPECT_FLOAT_EQ(p.desiredYaw, 0.7f);
    // A later entry of the trail already holds the spawn point, z 40, so the trail starts filled
    // rather than growing from the origin.
    EXPECT_FLOAT_EQ(p.breadcrumbs[3].z, 40.0f);
    EXPECT_EQ(p.chainCopy[2], 7);
    EXPECT_EQ(p.chainCopy[3], -1);
    EXPECT_EQ(p.slots, (std::vector<int32_t>{0, 28})) << "the two root references";
    ASSERT_NE(p.hitSphere, nullptr);
    EXPECT_EQ(static_cast<CTHitObj*>(p.hitSphere)->kind, c.sphereKind);
    EXPECT_EQ(p.hpGauge.particle != nullptr, c.second) << "only player 2 shows a gauge";
  }
  // Without the match a spawned player never poses for it.
  g_versus = false;
  ScenePlayer& p = Make();
  // The state is checked after each frame, not once at the end, so a pose that was entered and
  // left again would be noticed.
  for (int32_t i = 0; i < 40; ++i) {
    p.Frame();
    EXPECT_NE(p.rec.state, kPlayerVersusStart);
  }
}

// Both level-ups are flagged at once. The first call takes the plain one, kind 1, and leaves the
// element field of the flags pending; the next is taken only once the count is at 0 and the
// field's mode allows it.
TEST_F(PlayerScene, ALevelUpCelebratesBeforeAPendingElementLevelUp) {
  ScenePlayer& p = Make();
  p.rec.state = kPlayerStand;
  CTCharStatus& s = *p.status;
  s.level = 2;
  s.element = 1;
  s.elementLevel[1] = 1;
  s.flags |= kStatusLevelUp | (2u << kStatusElementShift);  // element 1's level changed
  p.UpdateStatusEvents(p.rec);
  EXPECT_EQ(p.celebrateKind, 1);
  EXPECT_EQ(p.celebrateFrames, 120);
  EXPECT_EQ(field.log->Take(), "scale(0.3)");
  field.mode = 1;  // an element beast is being summoned
  // The first call set the count to 120 without using up a frame, so another 120 calls bring it to
  // exactly 0.
  for (int32_t i = 0; i < 120; ++i) p.UpdateStatusEvents(p.rec);
  EXPECT_EQ(p.celebrateFrames, 0);
  EXPECT_EQ(field.log->Take(), "restore") << "the element level-up waits for the activation";
  field.mode = 0;
  p.UpdateStatusEvents(p.rec);
  EXPECT_EQ(p.celebrateKind, 2 * 2 + 1);
  EXPECT_EQ(p.celebrateFrames, 120);
  // The three-bit element field is empty again, so the same level-up is not celebrated a second
  // time.
  EXPECT_EQ(s.flags >> kStatusElementShift & 7, 0u);
  // Its big particle comes at 100 frames left, with the element's texture set.
  Particles().clear();
  // Twenty calls take the count from 120 to 100, and the 21st, which starts at 100, raises the big
  // particle.
  for (int32_t i = 0; i < 21; ++i) p.UpdateStatusEvents(p.rec);
  bool big = false;
  for (const CTParticleRequest& q : Particles())
    if (q.kind == 27 && q.textureSet == 65) big = true;
  EXPECT_TRUE(big);
}

TEST_F(PlayerScene, EachCelebrationKindRaisesItsOwnParticles) {
  struct Case {
    uint8_t kind;
    int32_t bigSet;  // the set of the particle at 100 frames left, -1 none
    bool perFrame;
  } cases[] = {{1, -1, true}, {2, 63, true}, {3, 62, false}, {4, 64, true}, {13, 73, true}, {14, -1, false}, {0, -1, false}};
  for (const Case& c : cases) {
    ScenePlayer& p = Make();
    p.rec.state = kPlayerStand;
    p.celebrateKind = c.kind;
    // Starting at 101 splits the two effects: the first update is an ordinary frame and shows the
    // per-frame particles, the second starts at 100 and adds the big one, leaving 99.
    p.celebrateFrames = 101;
    Particles().clear();
    p.UpdateStatusEvents(p.rec);
    EXPECT_EQ(!Particles().empty(), c.perFrame) << int(c.kind);
    Particles().clear();
    p.UpdateStatusEvents(p.rec);
    int32_t big = -1;
    for (const CTParticleRequest& q : Particles())
      if (q.kind == 27) big = q.textureSet;
    EXPECT_EQ(big, c.bigSet) << int(c.kind);
    EXPECT_EQ(p.celebrateFrames, 99);
  }
}

// The splash depends on a phase window from 0.495 to 0.505 and not on a once-only mark: 0.5 and
// 0.504 both raise two particles on the same player, while 0.49 and 0.51 raise none.
TEST_F(PlayerScene, DyingInWaterSplashesAtTheWaterLineHalfwayThroughTheMotion) {
  ScenePlayer& p = Make();
  p.rec.state = kPlayerDeath;
  p.rec.flags |= AF_IN_WATER;
  p.rec.waterLevel = -4.0f;
  p.rec.rootPos = {3, -9, 7, 1};
  SetGameMode(1);
  for (float phase : {0.49f, 0.5f, 0.504f, 0.51f}) {
    Particles().clear();
    p.phase = phase;
    p.RunClassState(p.rec);
    const bool splash = phase >= 0.495f && phase <= 0.505f;
    ASSERT_EQ(Particles().size(), splash ? 2u : 0u) << phase;
    if (splash) {
      EXPECT_EQ(Particles()[0].kind, 39);
      EXPECT_EQ(Particles()[1].textureSet, 22);
      // The height comes from waterLevel, -4, not from the root's y of -9; x is the root's own.
      EXPECT_EQ(Particles()[0].position.y, -4.0f);
      EXPECT_EQ(Particles()[0].position.x, 3.0f);
      EXPECT_FLOAT_EQ(Particles()[1].size.x, 0.6f);
    }
  }
}

// The tick's status bit is cleared only when the tick is applied. During the chain it stays set,
// so the tick is put off and not lost.
TEST_F(PlayerScene, APoisonTickWaitsForTheChainAndThenFlinches) {
  ScenePlayer& p = Make();
  p.rec.state = kPlayerChain;
  p.status->flags |= kStatusBit15;
  p.UpdateStatusEvents(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerChain);
  EXPECT_TRUE(p.status->flags & kStatusBit15) << "still pending";
  p.rec.state = kPlayerStand;
  p.UpdateStatusEvents(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerPoison);
  EXPECT_EQ(p.damageValue, 2);
  EXPECT_EQ(p.damageDelay, 60);
  EXPECT_FALSE(p.status->flags & kStatusBit15);
  // The flinch slows the player and shows the poison while the motion runs.
  p.rec.speed = 0.1f;
  Particles().clear();
  p.RunClassState(p.rec);
  // 0.1 less 0.052 leaves 0.048. The next frame would give -0.004 and is held at 0, so the flinch
  // cannot push the player backward.
  EXPECT_FLOAT_EQ(p.rec.speed, 0.1f - 0.052f);
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.speed, 0.0f) << "never below 0";
  // Two handler runs since the list was cleared, one particle from each.
  ASSERT_EQ(Particles().size(), 2u);
  EXPECT_EQ(Particles()[0].flags, 0x4000u);
  p.ended = true;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerStand);
  // A player the poison killed lies down instead.
  p.rec.state = kPlayerPoison;
  p.status->flags &= ~kStatusAlive;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, 7);
  EXPECT_EQ(p.slots.back(), 16);
  EXPECT_TRUE(p.rec.flags & AF_INIT_PENDING);
}

// The frozen state remembers where it came from: a chain or a walk resumes, but a charge goes back
// to standing.
TEST_F(PlayerScene, AnAilmentTickFreezesSixtyFourFramesAndResumes) {
  struct Case {
    int32_t from, back;
  } cases[] = {{kPlayerChain, kPlayerChain}, {kPlayerCharge, kPlayerStand}, {kPlayerWalk, kPlayerWalk}};
  for (const Case& c : cases) {
    ScenePlayer& p = Make();
    p.rec.state = c.from;
    p.status->flags |= kStatusBit14;
    p.scale = {0.1f, 0.1f, 0.1f, 0};
    // The state's own handler is not run before the freeze: only the events.
    p.UpdateStatusEvents(p.rec);
    ASSERT_EQ(p.rec.state, kPlayerShiver);
    EXPECT_EQ(p.motionSpeed, 0.0f);
    // This is the first of the 64 frames. The loop runs frames 2 to 63, all still frozen, and the
    // Frame() after it is the 64th, which resumes.
    p.RunClassState(p.rec);
    for (int32_t frame = 2; frame < 64; ++frame) {
      p.Frame();
      ASSERT_EQ(p.rec.state, kPlayerShiver) << frame;
      // Whatever x gains y must lose, so the sum stays at 0.1 + 0.1 = 0.2 during the shiver.
      EXPECT_NEAR(p.scale.x + p.scale.y, 0.2f, 1e-6f);
    }
    p.Frame();
    EXPECT_EQ(p.rec.state, c.back) << c.from;
    EXPECT_EQ(p.motionSpeed, 1.0f);
    EXPECT_EQ(p.scale.y, 0.1f);
  }
}

// Follows one player through the game modes: 1 while the death motion runs, 2 once it has ended, 3
// for the continue, and 0 after the revival. The steps share the player and its timer, so their
// order matters.
TEST_F(PlayerScene, DeathWaitsForTheMotionAndRevivalComesInTheNinetySecondFrame) {
  ScenePlayer& p = Make();
  p.rec.state = kPlayerDeath;
  p.rec.speed = 0.5f;
  SetGameMode(1);
  for (int32_t i = 0; i < 3; ++i) p.RunClassState(p.rec);
  EXPECT_EQ(GetGameMode(), 1);
  // After three frames the tilt has gained 0.3, or 0.1 a frame, and the speed has lost 0.42 of its
  // 0.5, or 0.14 a frame.
  EXPECT_NEAR(p.tiltWeight, 0.3f, 1e-6f);
  EXPECT_NEAR(p.rec.speed, 0.08f, 1e-6f);
  EXPECT_TRUE(Sphere(p) & 0x8) << "no hits while dying";
  // A timer left at 40 would shift the 92-frame count further down, so the end of the death motion
  // has to put it back to 0.
  p.stateTimer = 40;
  p.ended = true;
  p.RunClassState(p.rec);
  EXPECT_EQ(GetGameMode(), 2);
  EXPECT_EQ(p.stateTimer, 0);
  EXPECT_TRUE(Sphere(p) & 0x2000);
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerDeath) << "game mode 2 keeps the player down";
  // The continue: mode 3 counts from the 0 that mode 1 left.
  SetGameMode(3);
  p.ended = false;
  int32_t revivedAt = 0;
  // The limit of 100 ends the loop if the revival never comes; revivedAt then stays 0 and the
  // check below fails.
  for (int32_t frame = 1; frame <= 100 && !revivedAt; ++frame) {
    p.RunClassState(p.rec);
    if (p.rec.state == kPlayerRevive) revivedAt = frame;
  }
  EXPECT_EQ(revivedAt, 92);
  EXPECT_EQ(p.slots.back(), 13);
  p.tiltWeight = 1.0f;
  p.RunClassState(p.rec);
  EXPECT_NEAR(p.tiltWeight, 0.94f, 1e-6f);
  p.ended = true;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerStand);
  EXPECT_EQ(GetGameMode(), 0);
  // One frame took the tilt from 1 to 0.94, so the end of the motion clears what is left at once
  // instead of fading it out.
  EXPECT_EQ(p.tiltWeight, 0.0f);
  EXPECT_EQ(p.rec.flags & AF_ROOT_MODE, 0x20000000u);
  EXPECT_FALSE(Sphere(p) & 0x2000);
}

// The comparison is strict: 0.3 itself keeps the player lying and 0.31 lets it die. PreUpdate
// makes the change, not the state handler, and a living player stays down even at 0.9.
TEST_F(PlayerScene, TheLyingPlayerDiesOnlyPastPhaseThreeTenths) {
  struct Case {
    float phase;
    bool alive;
    int32_t state;
  } cases[] = {{0.2f, false, 7}, {0.3f, false, 7}, {0.31f, false, kPlayerDeath}, {0.9f, true, 7}};
  for (const Case& c : cases) {
    ScenePlayer& p = Make();
    p.rec.state = 7;
    p.phase = c.phase;
    if (!c.alive) p.status->flags &= ~kStatusAlive;
    p.PreUpdate(p.rec);
    EXPECT_EQ(p.rec.state, c.state) << c.phase;
  }
}

TEST_F(PlayerScene, ThePowerLockStaysBalancedWhicheverWayTheDeathEnds) {
  {
    // The field goes while the player is still dying.
    ScenePlayer& p = Make();
    p.rec.state = kPlayerDeath;
    SetGameMode(1);
    // Taken after Make(), because the constructor releases a lock that is already held, as the
    // second block shows.
    ASSERT_TRUE(TakeDeathLock(false, false));
    EXPECT_EQ(power::LockDepth(), 1);
    p.RunClassState(p.rec);
    players.clear();
    EXPECT_EQ(power::LockDepth(), 0);
    EXPECT_FALSE(HasDeathLock());
  }
  {
    // A new field's player finds the lock of a death that never ended.
    ASSERT_TRUE(TakeDeathLock(false, false));
    Make();
    EXPECT_EQ(power::LockDepth(), 0);
    players.clear();
    EXPECT_EQ(power::LockDepth(), 0);
  }
  {
    // The death motion ends: released once, and not again on destruction.
    ScenePlayer& p = Make();
    p.rec.state = kPlayerDeath;
    SetGameMode(1);
    ASSERT_TRUE(TakeDeathLock(false, false));
    p.ended = true;
    p.RunClassState(p.rec);
    EXPECT_EQ(power::LockDepth(), 0);
    EXPECT_FALSE(HasDeathLock());
    // Neither another frame of the ended death nor the destruction may unlock again: the depth has
    // to stay at 0.
    p.RunClassState(p.rec);
    players.clear();
    EXPECT_EQ(power::LockDepth(), 0);
  }
}

// chainStep serves as the marker: a hit that is applied resets the 2 to 0, and one that only waits
// leaves it. The kind that decides between the two is read from the struck player's own sphere,
// not from the attacker's.
TEST_F(PlayerScene, InAMatchAKindNineHitLandsAtOnceAndOthersWaitForThePreUpdate) {
  g_versus = true;
  SetVersusQuery([] { return g_versus; });
  ScenePlayer& p = Make();
  ScenePlayer& other = Make();
  p.rec.state = kPlayerStand;
  ASSERT_NE(p.hitSphere, nullptr);
  auto* own = static_cast<CTHitObj*>(p.hitSphere);
  CTHitObj* first = registry.AddSphere(&other.worldCopy, 0, 4.0f);
  CTHitObj* second = registry.AddSphere(&other.worldCopy, 0, 4.0f);
  CMActorHits* hits = GetActorHits();
  own->attackKind = 9;
  p.status->chainStep = 2;
  p.TakeHit(first);
  EXPECT_EQ(p.pendingHit, nullptr);
  EXPECT_EQ(p.status->chainStep, 0) << "applied: the chain state is reset";
  own->attackKind = 1;
  p.status->chainStep = 2;
  p.TakeHit(first);
  p.TakeHit(second);
  ASSERT_NE(p.pendingHit, nullptr);
  // pendingHit is a hold on a record and not the record itself, so it has to be resolved through
  // the registry before comparing.
  EXPECT_EQ(hits->HeldRecord(p.pendingHit), second) << "the later hit replaces the waiting one";
  EXPECT_EQ(p.status->chainStep, 2);
  p.PreUpdate(p.rec);
  EXPECT_EQ(p.pendingHit, nullptr);
  EXPECT_EQ(p.status->chainStep, 0);
}

TEST_F(PlayerScene, TheVersusPoseDrawsTheSwordWhenTheMatchStarts) {
  ScenePlayer& p = Make();
  p.rec.state = kPlayerVersusStart;
  p.rec.flags |= AF_SHEATHED;
  // The channel is written by hand because the overridden PlaySlot only notes slot numbers and
  // starts no motion.
  CTMotionChannel& channel = p.motion.channels[p.motion.current];
  channel.motion = 28;  // the start pose
  for (int32_t i = 0; i < 40; ++i) p.RunClassState(p.rec);
  EXPECT_EQ(p.stateTimer, 40);
  channel.motion = 43;  // the pose's second motion
  p.ended = true;
  // The second motion has ended, yet mode 8 keeps the pose; only mode 9 lets the player go on to
  // draw.
  SetGameMode(8);
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerVersusStart) << "until the match starts";
  SetGameMode(9);
  p.yaw = 0.5f;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, 10) << "the common draw";
  EXPECT_FLOAT_EQ(p.facingTarget, 0.5f);
  EXPECT_FALSE(p.rec.flags & AF_SHEATHED);
}

// The table, keepUpdating, the scene mark and the speed are first set to the opposite of what is
// expected, so each check shows a change made by the handler.
TEST_F(PlayerScene, ASceneStartsAndEndsOnTheirOwnMotionTables) {
  ScenePlayer& p = Make();
  static const uint8_t alt[kPlayerMotionSlots] = {};
  p.altMotionTable = alt;
  p.motion.keepUpdating = 1;
  SetActivationScene(true);
  p.rec.state = kPlayerSceneStart;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.motionTable, alt);
  EXPECT_EQ(field.log->Take(), "fade(0,0.02) mode(0) restore");
  EXPECT_FALSE(ActivationScene());
  EXPECT_EQ(p.motion.keepUpdating, 0);
  p.rec.state = kPlayerSceneEnd;
  p.rec.speed = 2.0f;
  p.yaw = 1.25f;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.motionTable, p.baseMotionTable);
  EXPECT_FLOAT_EQ(p.desiredYaw, 1.25f);
  EXPECT_EQ(p.rec.speed, 0.0f);
}

// Cancel starts the scene from standing or stopping, but not from a chain or a fall. Once started,
// the scene waits in step 0 for the draw motion, then passes steps 1, 2 and 3 and stands, one
// handler call for each.
TEST_F(PlayerScene, TheSwordSceneStartsOnlyOnCancelFromControlAndEndsStanding) {
  struct Case {
    int32_t state;
    uint16_t pressed;
    int32_t started;
  } cases[] = {{kPlayerStand, kPadCancel, 1}, {kPlayerStop, kPadCancel, 1}, {kPlayerChain, kPadCancel, 0},
               {kPlayerStand, 0, 0},          {kPlayerFall, kPadCancel, 0}};
  for (const Case& c : cases) {
    ScenePlayer& p = Make();
    p.rec.state = c.state;
    p.pressed = c.pressed;
    EXPECT_EQ(p.StartSwordScene({10, 0, 10, 1}), c.started) << c.state;
  }
  ScenePlayer& p = Make();
  p.rec.state = kPlayerStand;
  p.pressed = kPadCancel;
  p.position = {0, 0, 0, 1};
  p.rec.flags |= AF_SHEATHED;
  ASSERT_EQ(p.StartSwordScene({0, 0, -10, 1}), 1);
  EXPECT_EQ(p.rec.state, kPlayerSwordDraw);
  EXPECT_FALSE(p.rec.flags & AF_SHEATHED);
  // Move yaw and facing yaw are tied by move = -pi/2 - facing. The target lies toward -z, a move
  // yaw of -pi/2, which gives a facing yaw of 0.
  EXPECT_NEAR(p.rec.moveYaw, -1.5707964f, 1e-6f) << "toward -z";
  EXPECT_NEAR(p.desiredYaw, 0.0f, 1e-6f) << "the yaw that faces -z";
  EXPECT_FLOAT_EQ(p.rec.speed, 0.4f);
  EXPECT_EQ(p.slots.back(), 24);
  EXPECT_EQ(p.rec.flags & AF_ROOT_MODE, 0x10000000u);
  // Closing in while the draw runs, then the sword, then standing.
  p.RunClassState(p.rec);
  EXPECT_NEAR(p.rec.speed, 0.36f, 1e-6f);
  EXPECT_EQ(p.stateStep, 0);
  p.ended = true;
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerSwordDraw) << "the named motion does not leave the scene";
  EXPECT_EQ(p.stateStep, 1);
  EXPECT_TRUE(p.rec.flags & AF_REBASE_ROOT);
  p.RunClassState(p.rec);
  EXPECT_EQ(p.stateStep, 2);
  p.RunClassState(p.rec);
  EXPECT_EQ(p.stateStep, 3);
  p.RunClassState(p.rec);
  EXPECT_EQ(p.rec.state, kPlayerStand);
}

}  // namespace
