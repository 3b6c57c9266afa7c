// The player's fighting states driven frame by frame with a scripted motion
// player (a motion advances by a fixed phase step and ends at 1 when played
// once) and a recording world. The fixture sets the button words itself and
// counts squareFrames and dodgeCooldown the way the pre-update does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actors/CTMotionSlots.h"
#include "actors/CTParticleSpawn.h"
#include "actors/CTPartyChar.h"
#include "actors/CTPlayer.h"
#include "actors/CTPlayerAttack.h"
#include "tests/actors/FakePhase.h"
#include "tests/common/RecordingPlayerField.h"
#include "core/CMCallLog.h"
#include "core/CMPadMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "math/MathUtil.h"
#include "rules/AttackTable.h"
#include "rules/CTCharStatus.h"

namespace {

using namespace actors;
using actors::CTPlayer;
using actors::CTValObj;

// Stands in for the world the player acts on: queries get scripted answers, and the calls a test
// checks go as text into one log. The fixture hands the same log to the recording field, so one
// string comparison checks the calls of both and their order. Methods that log nothing, such as
// SetChargeByte, leave no trace in the expected strings.
class RecordingWorld final : public CTPlayerWorld {
 public:
  // Finding nothing leaves the aim of a sword throw without a target, while the log still shows
  // that a search was made and with which mask.
  bool FindInCone(void*, const VtgVector&, float, uint32_t mask, VtgVector*) override {
    log.Add("cone(%x)", mask);
    return false;
  }
  // Answers come from probeKinds in call order, and calls past the end of the list answer -1, a
  // miss. The height is logged as -y because up is negative here, so a centre at y = -30 reads as
  // probe(30,...).
  int32_t ProbeSphere(void*, const VtgVector& c, float radius, uint32_t mask) override {
    log.Add("probe(%g,%g,%x)", double(-c.y), double(radius), mask);
    const size_t i = probes++;
    return i < probeKinds.size() ? probeKinds[i] : -1;
  }
  bool ThrowSword(CTValObj&, const CTSwordThrow& t) override {
    log.Add("sword(%d)", t.power);
    return makesSword;
  }
  bool ThrowItem(CTValObj&, const CTItemThrow& t) override {
    log.Add("item(%d,kind %d,sub %d,player %d,double %d)", t.item, t.kind, t.subIndex, t.playerNo,
            t.doubleSpeed ? 1 : 0);
    return true;
  }
  bool CreateAuras(CTValObj&, const CTAuraDiscs&) override {
    log.Add("auras");
    return true;
  }
  // Hands out a reference, so the player's own counting lands in items and a test can read it
  // back. Player 1 has the second counter, and any other number, -1 included, shares the first.
  uint8_t& ThrownItems(int32_t player) override { return items[player == 1 ? 1 : 0]; }
  void SetChargeByte(uint8_t) override {}
  bool IsItemBlocked() override { return false; }
  bool EffectsPaused() override { return false; }
  CMEffectHandle CreateEffectAt(int32_t kind, const VtgMatrix&) override {
    log.Add("effect(%d)", kind);
    return {};
  }
  CTValObj* TargetActor(void*) override { return nullptr; }
  int32_t TargetStatusId(void*) override { return targetId; }
  void ElementOnSeal(void*, int32_t element) override { log.Add("seal(%d)", element); }
  void StrikeRecord(void*, void*) override { log.Add("strike"); }
  void SetAttackKind(void*, uint8_t kind) override { log.Add("kind(%d)", kind); }
  void ClearTargetCounter(void*) override { log.Add("counter"); }

  CMCallLog log;
  std::vector<int32_t> probeKinds;
  // Runs on across calls, so a test that scripts a second probe sequence must set it back to 0.
  // Otherwise the new list would be read from the middle or not at all.
  size_t probes = 0;
  int32_t targetId = -1;
  bool makesSword = true;
  uint8_t items[2] = {0, 0};
};

// The player's field as far as the beast and the charge change it.
class Fighter final : public CTPlayer {
 public:
  // Starts in the stand with the sword out, because a sheathed sword sends a chain press to the
  // front probe instead of starting the chain.
  Fighter() : CTPlayer(nullptr, nullptr, nullptr, "sin", kPlayerMotionCount, 0x80000001u) {
    rec.state = kPlayerStand;
    ShowSword(true);
  }
  // Ignores speed and rate, so a motion's duration in frames depends on step alone: at 0.02 a
  // motion played once from 0 takes about 50 frames. The frame limits in the tests rest on this.
  void PlayMotion(int32_t m, float, float, float from, bool playOnce) override {
    // Returns before anything changes, so the old motion, its phase and its ended flag stay as
    // they were and nothing is added to plays.
    if (m == missing) return;  // as the motion player leaves a missing motion
    playing = m, phase = from, once = playOnce, ended = false;
    plays.push_back(m);
  }
  int32_t CurrentMotion() override { return playing; }
  float GetMotionPhase() override { return phase; }
  bool IsMotionEnded() override { return ended; }
  void SetMotionPhase(float p) override { phase = p; }
  float MotionLength(int32_t) override { return 1.0f; }
  void RefreshPose() override {}
  void AddRootMotion(ActorRecord&) override {}
  void SetMotionLoop(bool on) override { once = !on; }
  // A slot outside the table becomes motion -1, which is also the default of missing, so such a
  // request changes nothing unless a test has named another missing motion.
  void PlaySlot(int32_t slot, float speed, float rate, float from, bool playOnce) override {
    PlayMotion(slot >= 0 && slot < kPlayerMotionSlots ? kPlayerMotionTable[slot] : -1, speed, rate, from, playOnce);
  }
  int32_t PlayingSlot() override { return FindMotionSlot(playing); }
  int32_t MoveWithCollision(VtgVector*) override { return 0; }

  // One frame: the counters of the pre-update, the state's handler, the
  // queued attack step, then the motion moves on; the edge words last one
  // frame.
  void Frame() {
    // Stops at 255 because the counter is one byte: wrapping to 0 would make a long hold look like
    // a new press. Letting go clears it before the state's handler runs in that same frame.
    squareFrames = (held & kPadSquare) ? uint8_t(squareFrames < 255 ? squareFrames + 1 : 255) : 0;
    if (dodgeCooldown) --dodgeCooldown;
    if (rec.state == kPlayerStand) {
      TryActions(rec);  // the stand's own steps are not under test here
    } else if (rec.state >= 100) {
      RunClassState(rec);
    } else {
      RunCommonState(rec);
    }
    // The step is noted before RunQueuedAttack deals with it, so queued holds what the state's
    // handler asked for in this frame.
    if (attackEventPending) queued.push_back(attackEventArg);
    RunQueuedAttack();
    ++rec.frame;
    StepFakePhase(phase, step, once, ended);
    // A test must set the edge words again before each frame that is to see a press, whereas held
    // stays until the test changes it.
    pressed = released = 0;
  }
  // Frames run until the phase has reached p (at most 200).
  void RunToPhase(float p) {
    // The phase is checked before each frame, so none runs if p is already reached. When a state
    // starts another motion on the way, the phase drops back and the loop goes on into that motion
    // until it reaches p or the frame limit.
    for (int i = 0; i < 200 && phase < p && !ended; ++i) Frame();
  }
  // Cancel pressed with this chain set: whether the chain started.
  int32_t PressChain(const int32_t* chain) {
    // Only the pointer is stored here, so the caller's array has to stay alive while the chain is
    // being started. The press is not cleared afterwards, so the first Frame that follows still
    // sees Cancel, at the very start of the motion.
    chainList = chain;
    pressed = kPadCancel;
    return TryChainAttack(rec);
  }

  int32_t playing = 0, missing = -1;
  std::vector<int32_t> queued;  // the attack steps the state queued
  float phase = 0.0f, step = 0.02f;
  bool once = false, ended = false;
  std::vector<int32_t> plays;
};

class PlayerAttacks : public ::testing::Test {
 protected:
  // These are global hooks that point into the fixture. TearDown clears them again, since world
  // and field die with the test and the next test builds its own.
  void SetUp() override {
    SetPlayerWorld(&world);
    field.log = &world.log;
    SetPlayerField(&field);
    SetVersusQuery(nullptr);
    CMGimMemMngPsp::SetVramMode(0);
  }
  void TearDown() override {
    SetPlayerWorld(nullptr);
    SetPlayerField(nullptr);
    SetVersusQuery(nullptr);
  }
  // A technique whose link window opens between phases 0.3 and 0.9, so a
  // press at 0.3 comes before it.
  static int32_t LateCancelTechnique() {
    for (int32_t t = 0; t < 169; ++t) {
      const AttackRecord* a = GetAttackRecord(t);
      // The margins leave room for whole frames. Running to 0.3 stops below about 0.32, so the
      // press is handled before a window at 0.34 or later, and cancelTime + 0.05 stays below 0.9,
      // short of the motion's end.
      if (a && a->cancelTime > 0.34f && a->cancelTime < 0.85f) return t;
    }
    return -1;
  }
  static void Ready(CTCharStatus& s, int32_t gauge) {
    // The reward comes first so that the values set below hold whatever it may have changed in
    // them.
    s.GiveReward(61, 1);
    s.element = 0;
    s.elementLevel[0] = 1;
    s.gauge = static_cast<uint16_t>(gauge);
    s.abilities = 0;
  }
  // A beast hit of element 3 waiting on its target and the target's counter.
  static void PendBeastHit(Fighter* p, int32_t* target, uint16_t* counter) {
    p->beastElement = 3;
    p->beastTargetSet = 1;
    // Both this flag and beastTargetSet have to be set before OnBeastHit for the locked target to
    // be struck. The hit uses the flag up, which is why a second call does nothing.
    p->beastHitPending = 1;
    p->beastTarget = target;
    p->beastTargetAux = counter;
  }

  RecordingWorld world;
  RecordingPlayerField field;
};

// A technique's motion is its number plus 90, so entry 4 plays 94. A scripted start skips empty
// entries: in the third row the first filled one is at index 2, which gives step 2 and motion 5 +
// 90 = 95. With nothing but empty entries even a scripted start is refused. The step and motion of
// the refused rows are placeholders and are not compared.
TEST_F(PlayerAttacks, ChainStartNeedsAFirstEntryUnlessScripted) {
  struct Row {
    const char* what;
    int32_t chain[kChainEntries];
    uint8_t scripted;
    int32_t state, step, motion;
  } rows[] = {
      {"plain chain", {4, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, kPlayerChain, 0, 94},
      {"first entry empty", {-1, 5, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 0, kPlayerStand, 0, 0},
      {"first entry empty, scripted", {-1, -1, 5, -1, -1, -1, -1, -1, -1, -1, -1}, 1, kPlayerChain, 2, 95},
      {"all empty, scripted", {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}, 1, kPlayerStand, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fighter p;
    p.scriptedInput = row.scripted;
    EXPECT_EQ(p.PressChain(row.chain), row.state == kPlayerChain ? 1 : 0);
    EXPECT_EQ(p.rec.state, row.state);
    if (row.state == kPlayerChain) {
      EXPECT_EQ(p.stateStep, row.step);
      EXPECT_EQ(p.playing, row.motion);
      // The copy always closes with -1, which gives the chain an end mark even when the source
      // list is full.
      EXPECT_EQ(p.chainCopy[kChainEntries - 1], -1);
    }
  }
}

TEST_F(PlayerAttacks, ChainLockAndSheathedSwordStopTheChain) {
  const int32_t chain[kChainEntries] = {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  Fighter locked;
  locked.chainLocked = 1;
  EXPECT_EQ(locked.PressChain(chain), 0);
  EXPECT_EQ(locked.rec.state, kPlayerStand);
  // With the sword away the front probe decides; nothing in front, nothing.
  Fighter away;
  away.ShowSword(false);
  EXPECT_EQ(away.PressChain(chain), 0);
  EXPECT_EQ(away.rec.state, kPlayerStand);
}

// The probe goes down through four heights, 30, 20, 10 and 3, and stops at the first record it can
// use, so the count of probes tells which height decided. Kind 10 picks a different technique at
// each height: {-1, 10} misses at 30, hits at 20 and gives 174 after two probes. Kind 12 gives no
// technique but reports the press as handled.
TEST_F(PlayerAttacks, FrontProbeChoosesByRecordAndHeight) {
  struct Row {
    std::vector<int32_t> kinds;  // the record kind at each height, -1 none
    int32_t technique;
    size_t probes;
  } rows[] = {
      {{}, kProbeNothing, 4},
      {{10}, 173, 1},
      {{-1, 10}, 174, 2},
      {{-1, -1, 10}, 169, 3},
      {{-1, -1, -1, 10}, 172, 4},
      {{-1, 11}, 171, 2},
      {{-1, -1, 12}, kProbeHandled, 3},
  };
  for (const Row& row : rows) {
    Fighter p;
    world.probeKinds = row.kinds;
    world.probes = 0;
    world.log.Clear();
    EXPECT_EQ(p.ProbeFront(p.rec), row.technique);
    EXPECT_EQ(world.probes, row.probes);
  }
  Fighter p;
  world.probeKinds = {};
  world.probes = 0;
  world.log.Clear();
  p.ProbeFront(p.rec);
  EXPECT_EQ(world.log.Text(), "probe(30,6,101c00) probe(20,6,101c00) probe(10,6,101c00) probe(3,6,101c00)");
}

TEST_F(PlayerAttacks, ContextTechniqueRunsWithTheSwordAway) {
  Fighter p;
  p.ShowSword(false);
  world.probeKinds = {-1, 11};
  p.pressed = kPadCancel;
  EXPECT_EQ(p.TryChainAttack(p.rec), 1);
  EXPECT_EQ(p.rec.state, kPlayerContext);
  // The miss at 30 and the kind 11 at 20 select technique 171, which plays motion 261 by the same
  // offset of 90 that chain techniques use.
  EXPECT_EQ(p.playing, 171 + 90);
  for (int i = 0; i < 200 && p.rec.state == kPlayerContext; ++i) p.Frame();
  EXPECT_EQ(p.rec.state, kPlayerStand);
  // Confirm in front of a record that handles itself: the chain does not start.
  Fighter q;
  q.ShowSword(false);
  world.probeKinds = {12};
  // The first fighter has already used up two answers. Without the reset the next probe would read
  // index 2 of a list of one and find nothing.
  world.probes = 0;
  q.pressed = kPadConfirm | kPadCancel;
  EXPECT_EQ(q.TryChainAttack(q.rec), 0);
  EXPECT_EQ(q.rec.state, kPlayerStand);
}

TEST_F(PlayerAttacks, CancelBeforePhaseZeroPointTwoIsForgottenAtZeroPointThreeCarried) {
  const int32_t t = LateCancelTechnique();
  ASSERT_GE(t, 0);
  const float cancel = GetAttackRecord(t)->cancelTime;
  const int32_t chain[kChainEntries] = {t, t, t, -1, -1, -1, -1, -1, -1, -1, -1};
  // Both presses come before the link window opens. The one at 0.1 is dropped, so the first
  // technique simply plays on; the one at 0.3 is remembered and takes effect when the phase
  // reaches cancelTime.
  for (float pressAt : {0.1f, 0.3f}) {
    SCOPED_TRACE(pressAt);
    Fighter p;
    p.chainLength = 3;
    ASSERT_EQ(p.PressChain(chain), 1);
    p.RunToPhase(pressAt);
    p.pressed = kPadCancel;
    p.Frame();
    p.RunToPhase(cancel + 0.05f);
    if (pressAt < 0.2f) {
      EXPECT_EQ(p.stateStep, 0);
      EXPECT_EQ(p.plays.size(), 1u);
    } else {
      EXPECT_EQ(p.stateStep, 1);
      // Two plays also show that the remembered press is spent on one link: the run goes on into
      // the second technique, and no third one follows without a new press.
      ASSERT_EQ(p.plays.size(), 2u);
      EXPECT_EQ(p.plays[1], t + 90);
    }
    EXPECT_EQ(p.rec.state, kPlayerChain);
  }
}

// The list is filled to its last entry to test the end of the copy. Ten techniques play from
// indices 0 to 9, index 10 holds the -1, and the step counter finishes at 11, one past the last
// valid index, so it must not be used to read the list by then.
TEST_F(PlayerAttacks, CancelPressedPastTheLastStepStaysInBounds) {
  const int32_t t = LateCancelTechnique();
  ASSERT_GE(t, 0);
  const int32_t chain[kChainEntries] = {t, t, t, t, t, t, t, t, t, t, t};
  Fighter p;
  p.chainLength = 10;
  ASSERT_EQ(p.PressChain(chain), 1);
  EXPECT_EQ(p.chainCopy[kChainEntries - 1], -1);  // the eleventh entry is never played
  // Cancel held down through every link window and past the last step.
  int frames = 0;
  // The limit of 2000 is generous: ten motions of about 50 frames need some 500 at most, so
  // reaching it would mean that the chain never ended.
  for (; frames < 2000 && p.rec.state == kPlayerChain; ++frames) {
    p.pressed = kPadCancel;
    p.Frame();
  }
  EXPECT_EQ(p.rec.state, kPlayerStand);
  EXPECT_EQ(p.stateStep, kChainEntries);
  EXPECT_EQ(p.plays.size(), 11u);  // ten techniques, then the stand
}

TEST_F(PlayerAttacks, ChainStrikesWithItsTechniqueAndNothingWhenTheMotionIsMissing) {
  const int32_t chain[kChainEntries] = {7, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  Fighter p;
  ASSERT_EQ(p.PressChain(chain), 1);
  for (int i = 0; i < 5; ++i) p.Frame();
  EXPECT_EQ(p.queued, std::vector<int32_t>(5, 7));
  Fighter q;
  q.missing = 7 + 90;
  // The start still succeeds when the motion is missing, but the stand's motion keeps playing. A
  // strike is queued only while the technique's own motion runs, so the five frames queue nothing,
  // where the fighter above queued technique 7 in each frame.
  q.playing = kPlayerMotionTable[0];
  ASSERT_EQ(q.PressChain(chain), 1);
  for (int i = 0; i < 5; ++i) q.Frame();
  EXPECT_TRUE(q.queued.empty());
}

TEST_F(PlayerAttacks, ChainEndsAtTheLastMotionAndWhenBroken) {
  const int32_t chain[kChainEntries] = {0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  Fighter p;
  ASSERT_EQ(p.PressChain(chain), 1);
  // Any value other than 0 will do: it lets the test see that leaving the chain clears the combo
  // timer.
  p.status->comboFrames = 9;
  for (int i = 0; i < 200 && p.rec.state == kPlayerChain; ++i) p.Frame();
  EXPECT_EQ(p.rec.state, kPlayerStand);
  EXPECT_EQ(p.playing, kPlayerMotionTable[0]);
  EXPECT_EQ(p.status->comboFrames, 0);
  // The return to the stand must also ask for the root to be rebased, the same flag that the
  // finisher's exit into walking sets.
  EXPECT_NE(p.rec.flags & AF_REBASE_ROOT, 0u);
}

TEST_F(PlayerAttacks, OnlyCategoriesWithAFinisherEndInOne) {
  const int32_t t = LateCancelTechnique();
  ASSERT_GE(t, 0);
  const int32_t chain[kChainEntries] = {t, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  for (int32_t category = 0; category < 12; ++category) {
    SCOPED_TRACE(category);
    Fighter p;
    p.chainLength = 1;
    p.finisherAllowed = 1;
    ASSERT_EQ(p.PressChain(chain), 1);
    // Set after the start so that this is the category in force when the link window opens,
    // whatever the start may have written there.
    p.chainCategory = static_cast<int8_t>(category);
    p.RunToPhase(0.3f);
    p.pressed = kPadCancel;
    p.RunToPhase(GetAttackRecord(t)->cancelTime + 0.05f);
    // With a chain of length 1 the remembered press has no next technique to link to, so it asks
    // for the finisher. Categories 5, 6 and 11 have none and stay in the chain.
    const bool finisher = category != 5 && category != 6 && category != 11;
    EXPECT_EQ(p.rec.state, finisher ? kPlayerFinisher : kPlayerChain);
    if (finisher) {
      EXPECT_EQ(p.playing, FinisherMotions(category)[0]);
    }
  }
  // Not allowed by the chain: no finisher even for category 0.
  Fighter q;
  q.chainLength = 1;
  ASSERT_EQ(q.PressChain(chain), 1);
  q.chainCategory = 0;
  q.RunToPhase(0.3f);
  q.pressed = kPadCancel;
  q.RunToPhase(GetAttackRecord(t)->cancelTime + 0.05f);
  EXPECT_EQ(q.rec.state, kPlayerChain);
}

// Frames the finisher's second motion plays before the third starts.
int32_t SecondMotionFrames(Fighter& p) {
  // Enters the finisher directly, without a chain before it. The result is -1 if the second motion
  // is not followed by the third, for instance when the frame limit runs out or the finisher is
  // left early, so a wrong path cannot pass for a frame count.
  p.chainCategory = 0;
  p.EnterFinisher(p.rec);
  const int32_t* m = FinisherMotions(0);
  for (int i = 0; i < 400 && p.playing != m[1]; ++i) p.Frame();
  int32_t frames = 0;
  for (; frames < 400 && p.playing == m[1]; ++frames) p.Frame();
  return p.playing == m[2] ? frames : -1;
}

TEST_F(PlayerAttacks, FinisherSecondMotionHoldsUpTo118Frames) {
  Fighter p;
  // 118 frames is more than twice the 50 or so that one pass of a motion takes here, so the
  // state's own step counter ends this part and not the motion. That counter reads 120 when the
  // third motion has begun.
  EXPECT_EQ(SecondMotionFrames(p), 118);
  EXPECT_EQ(p.stateStep, 120);
  // The third motion ends the finisher in the stand without input.
  p.RunToPhase(0.85f);
  EXPECT_EQ(p.rec.state, kPlayerStand);
}

// The stick of pad slot 2 (an external source) held for a test.
class Stick {
 public:
  Stick(int8_t x, int8_t y) {
    // The pad manager is global, so one Stick may exist at a time and it must outlive the frames
    // that read it. Update is needed after the stick is set, before the player reads it, and the
    // fighter must use padSlot 2 to see it.
    CreatePadMng();
    GetPadMng()->SetExternalStick(2, x, y);
    GetPadMng()->Update();
  }
  ~Stick() { DestroyPadMng(); }
};

TEST_F(PlayerAttacks, FinisherSecondMotionEndsAfter19FramesWithTheStick) {
  Stick stick(0, -127);
  Fighter p;
  p.padSlot = 2;
  EXPECT_EQ(SecondMotionFrames(p), 19);
  p.RunToPhase(0.85f);
  // Which of the two states follows depends on how the stick is read, so the test accepts either.
  // What matters is that a held stick leads into movement and not into the stand.
  EXPECT_TRUE(p.rec.state == kPlayerWalk || p.rec.state == kPlayerRun) << p.rec.state;
  EXPECT_NE(p.rec.flags & AF_REBASE_ROOT, 0u);
}

TEST_F(PlayerAttacks, RecoveryRollsBackOrSideSteps) {
  struct Row {
    const char* what;
    float turn;  // the body's yaw from the stick's facing
    int32_t state;
  } rows[] = {
      {"stick behind", 3.0f, kPlayerRoll},
      {"stick to one side", 1.2f, kPlayerSideStep},
      {"stick to the other", -1.2f, kPlayerSideStep},
  };
  Stick stick(0, -127);
  Fighter probe;
  probe.padSlot = 2;
  // The stick's facing is taken from the player's own reading of it, so the turns below are
  // relative to that direction and the test need not know how the stick maps to the world.
  ASSERT_EQ(probe.ReadMoveInput(), 1);
  const float facing = CTPlayer::YawOfDirection(probe.moveDir.x, probe.moveDir.z);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fighter p;
    p.padSlot = 2;
    // A turn of 3.0 radians is about 172 degrees, almost straight behind, and gives the roll; 1.2
    // is about 69 degrees to one side and gives the side step. The sum is wrapped because it can
    // pass half a turn.
    p.yaw = WrapAngle(facing + row.turn);
    p.rec.state = kPlayerRecoil;
    // The recoil is entered late, at phase 0.72, where a held stick ends it within a single frame.
    p.PlayMotion(0, 1.0f, -1.0f, 0.72f, true);
    p.Frame();
    EXPECT_EQ(p.rec.state, row.state);
  }
  // No stick, no recovery: the recoil plays out.
  Fighter q;
  q.rec.state = kPlayerRecoil;
  q.PlayMotion(0, 1.0f, -1.0f, 0.72f, true);
  q.Frame();
  EXPECT_EQ(q.rec.state, kPlayerRecoil);
}

TEST_F(PlayerAttacks, SwordThrowNeedsTheAbilityAndKeepsAnUnthrownSword) {
  for (bool made : {true, false}) {
    SCOPED_TRACE(made);
    world.makesSword = made;
    world.log.Clear();
    Fighter p;
    p.status->level = 10;
    p.pressed = kPadConfirm;
    // The refused try leaves the press in place, so the second call differs from this one by the
    // learnt ability alone.
    EXPECT_EQ(p.TrySwordThrow(p.rec), 0);  // not learnt yet
    p.status->SetAbility0();
    EXPECT_EQ(p.TrySwordThrow(p.rec), 1);
    EXPECT_EQ(p.rec.state, kPlayerThrow);
    EXPECT_EQ(p.playing, 94);
    for (int i = 0; i < 9; ++i) p.Frame();
    EXPECT_EQ(world.log.Text(), "cone(100c58) cone(100c58) sword(400)");  // the aim, then the flight
    // The sword leaves the hand and the event flag is set only if the world really made the flying
    // sword. When it could not, the player keeps the sword, and the throw still plays to its end.
    EXPECT_EQ(p.SwordShown(), !made);
    EXPECT_EQ((p.rec.flags & AF_EVENT_SWORD) != 0, made);
    for (int i = 0; i < 200 && p.rec.state == kPlayerThrow; ++i) p.Frame();
    EXPECT_EQ(p.rec.state, kPlayerStand);
  }
  world.makesSword = true;
}

// State, motion and phase are set directly, so the rows show what the catch looks at. The throw
// gives way at phase 0.85 but not at 0.5, walking never does, and a player already showing motion
// 33 is left alone so that the pose does not restart.
TEST_F(PlayerAttacks, CatchPoseComesFromTheStandOrTheThrowsEnd) {
  struct Row {
    const char* what;
    int32_t state;
    float phase;
    int32_t motion;  // playing before
    int32_t after;
  } rows[] = {
      {"standing", kPlayerStand, 0.0f, 17, kPlayerCatch},
      {"late in the throw", kPlayerThrow, 0.85f, 94, kPlayerCatch},
      {"early in the throw", kPlayerThrow, 0.5f, 94, kPlayerThrow},
      {"already catching", kPlayerStand, 0.0f, 33, kPlayerStand},
      {"walking", kPlayerWalk, 0.0f, 2, kPlayerWalk},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fighter p;
    p.rec.state = row.state;
    p.playing = row.motion;
    p.phase = row.phase;
    p.StartCatchPose();
    EXPECT_EQ(p.rec.state, row.after);
    if (row.after == kPlayerCatch) {
      EXPECT_EQ(p.playing, 33);
      EXPECT_EQ(p.stateTimer, 0);
      for (int i = 0; i < 200 && p.rec.state == kPlayerCatch; ++i) p.Frame();
      EXPECT_EQ(p.rec.state, kPlayerStand);
    }
  }
}

// The length of the hold decides: up to 14 frames the release counts as a tap and summons if the
// gauge has a charge, and from 15 on the hold itself starts the charge. Without a charge the tap
// plays nothing, so the motion stays at its initial 0.
TEST_F(PlayerAttacks, SquareTapReleasesAndLongHoldCharges) {
  struct Row {
    const char* what;
    int32_t holdFrames;
    int32_t gauge;
    int32_t state, motion;
    const char* calls;
  } rows[] = {
      {"14 frames with a charge", 14, 100, kPlayerBeast, 75, ""},
      {"14 frames without a charge", 14, 0, kPlayerStand, 0, ""},
      {"15 frames", 15, 100, kPlayerCharge, 38, "auras scale(0.35)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fighter p;
    Ready(*p.status, row.gauge);
    world.log.Clear();
    p.held = kPadSquare;
    for (int i = 0; i < row.holdFrames; ++i) p.Frame();
    if (row.holdFrames < 15) {
      p.held = 0;
      p.released = kPadSquare;
      p.Frame();
    } else {
      // One more frame with the button still down, so the charge starts from the hold and not from
      // a release.
      p.Frame();
    }
    EXPECT_EQ(p.rec.state, row.state);
    EXPECT_EQ(p.playing, row.motion);
    EXPECT_EQ(world.log.Text(), row.calls);
  }
}

TEST_F(PlayerAttacks, ReleasingTheChargeReturnsToTheStand) {
  Fighter p;
  Ready(*p.status, 0);
  p.held = kPadSquare;
  for (int i = 0; i < 16 && p.rec.state != kPlayerCharge; ++i) p.Frame();
  ASSERT_EQ(p.rec.state, kPlayerCharge);
  // The opening motion takes about 50 frames, so 60 are enough to reach the loop. The gauge began
  // at 0, so any value above that was gained by charging.
  for (int i = 0; i < 60; ++i) p.Frame();
  EXPECT_EQ(p.playing, 37);  // the loop after the opening motion
  EXPECT_GT(p.status->gauge, 0);
  p.held = 0;
  p.Frame();
  EXPECT_EQ(p.rec.state, kPlayerStand);
}

std::vector<CTParticleRequest>& Requests() {
  // A static list, because the spawner lambda captures nothing and could not reach a local one. It
  // lives on between tests, so whoever uses it has to clear it first.
  static std::vector<CTParticleRequest> requests;
  return requests;
}

// What the particle kinds read past their own defaults: the finisher's blast
// its attack kind and record value (its mode stays the kind's), the charge's
// glow bursts their duration, radius and rate.
TEST_F(PlayerAttacks, TheFinishersBlastAndTheChargesGlowsAskForTheirKindsValues) {
  Requests().clear();
  SetParticleSpawner([](const CTParticleRequest& r) {
    Requests().push_back(r);
    return true;
  });
  Fighter p;
  p.chainCategory = 0;
  p.EnterFinisher(p.rec);
  for (int i = 0; i < 200 && p.stateStep == 0; ++i) p.Frame();
  Fighter c;
  Ready(*c.status, 0);
  c.held = kPadSquare;
  // The hold needs about 16 frames to become a charge, and the other 60 carry it past the opening
  // motion to where the glows are requested.
  for (int i = 0; i < 76; ++i) c.Frame();
  // Removed before the assertions, because a failing ASSERT leaves the test at once and would keep
  // the spawner installed. No request is added after this, so the pointers taken into the list
  // below stay valid.
  SetParticleSpawner(nullptr);

  const CTParticleRequest* blast = nullptr;
  const CTParticleRequest* glow = nullptr;
  for (const CTParticleRequest& r : Requests()) {
    if (r.kind == 59 && !blast) blast = &r;
    if (r.kind == 25 && !glow) glow = &r;
  }
  ASSERT_NE(blast, nullptr);
  // The bits name the words the request sets itself: 0x5 is bits 0 and 2, so word 1 is left to the
  // kind's default.
  EXPECT_EQ(blast->wordsSet, 0x5);
  EXPECT_EQ(blast->words[0], 0);
  EXPECT_EQ(blast->words[2], 7);
  EXPECT_EQ(blast->owner, &p);
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->textureSet, 28);
  EXPECT_EQ(glow->follow, nullptr);
  EXPECT_EQ(glow->velocity.x, 13.0f);
  EXPECT_EQ(glow->velocity.y, 17.0f);
  EXPECT_EQ(glow->velocity.z, 1.6f);
  EXPECT_EQ(glow->size.w, 0.3f) << "the glows take all four";
}

TEST_F(PlayerAttacks, BackRollsAreAtLeast32FramesApart) {
  Fighter p;
  p.StartRoll(p.rec);
  ASSERT_EQ(p.rec.state, kPlayerRoll);
  EXPECT_EQ(p.playing, kPlayerMotionTable[23]);
  for (int i = 0; i < 200 && p.rec.state == kPlayerRoll; ++i) p.Frame();
  ASSERT_EQ(p.rec.state, kPlayerStand);
  // Counts from the end of the first roll, not from its start. StartRoll is tried before each
  // frame and refused while dodgeCooldown, which Frame lowers by one, is above 0; the try after
  // the 32nd frame succeeds.
  int32_t frames = 0;
  for (; frames < 100; ++frames) {
    p.StartRoll(p.rec);
    if (p.rec.state == kPlayerRoll) break;
    p.Frame();
  }
  EXPECT_EQ(frames, 32);
}

// Pouch entry 0 holds two of the item and quick slot 0 points at it. A refused use leaves both and
// plays nothing, so the motion stays -1. The fan sends out three objects but costs one item. A
// sheathed sword stops a thrown item but not a potion.
TEST_F(PlayerAttacks, QuickItemsByUseKind) {
  struct Row {
    const char* what;
    int32_t item;
    bool sheathed;
    int32_t state, motion;
    int32_t left;  // of two, once the use has run
    const char* calls;
  } rows[] = {
      {"a potion", 1, true, kPlayerItem, 0, 1, ""},
      {"item 5 is no quick item", 5, false, kPlayerStand, -1, 2, ""},
      {"a thrown item with the sword away", 23, true, kPlayerStand, -1, 2, ""},
      {"a thrown item", 23, false, kPlayerItem, 22, 1, "item(23,kind 1,sub 0,player -1,double 0)"},
      {"three in a fan", 22, false, kPlayerItem, 22, 1,
       "item(22,kind 0,sub 0,player -1,double 0) item(22,kind 0,sub 2,player -1,double 0) "
       "item(22,kind 0,sub 4,player -1,double 0)"},
      {"an element beast", 26, false, kPlayerBeast, 75, 1, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Fighter p;
    p.playing = -1;
    ASSERT_GT(p.status->SetPouchEntry(0, row.item, 2), 0);
    p.status->SetQuickSlot(0, 0);
    p.status->quickCursor = 0;
    if (row.sheathed) p.rec.flags |= AF_SHEATHED;
    world.log.Clear();
    p.pressed = kPadTriangle;
    EXPECT_EQ(p.TryItem(p.rec), row.state == kPlayerStand ? 0 : 1);
    EXPECT_EQ(p.rec.state, row.state);
    EXPECT_EQ(p.playing, row.motion);
    if (row.state == kPlayerBeast) {
      EXPECT_EQ(p.itemBeast, 1);
      EXPECT_EQ(p.beastElement, 2);
      EXPECT_FALSE(p.status->IsQuickSlotCycleLocked());
    }
    if (row.state == kPlayerItem) {
      // The quick slots are locked while the item is in use and must be free again at its end, or
      // the player could no longer change items. The beast item above takes no such lock.
      EXPECT_TRUE(p.status->IsQuickSlotCycleLocked());
      for (int i = 0; i < 200 && p.rec.state == kPlayerItem; ++i) p.Frame();
      EXPECT_EQ(p.rec.state, kPlayerStand);
      EXPECT_FALSE(p.status->IsQuickSlotCycleLocked());
    }
    // Counted after the use has run its course, so it does not matter at which frame the item is
    // taken from the pouch.
    EXPECT_EQ(p.status->GetPouchCount(0), row.left);
    EXPECT_EQ(world.log.Text(), row.calls);
  }
}

TEST_F(PlayerAttacks, TheFourthVersusItemIsRefused) {
  SetVersusQuery([] { return true; });
  Fighter p;
  p.isSecondPlayer = 1;
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    world.log.Clear();
    p.pressed = kPadTriangle;
    // The return value is 0 even when the item starts, so the state has to be checked to tell the
    // first three uses from the refused fourth.
    EXPECT_EQ(p.TryItem(p.rec), 0);  // a versus item never counts as an action
    if (n < 3) {
      ASSERT_EQ(p.rec.state, kPlayerItem);
      EXPECT_EQ(p.playing, 22);
      for (int i = 0; i < 200 && p.rec.state == kPlayerItem; ++i) p.Frame();
      EXPECT_EQ(world.log.Text(), "item(23,kind 1,sub 0,player 1,double 1)");
      EXPECT_EQ(world.items[1], n + 1);
    } else {
      EXPECT_EQ(p.rec.state, kPlayerStand);
    }
  }
  EXPECT_EQ(world.items[0], 0);
}

TEST_F(PlayerAttacks, BeastSphereCarriesNoStaleBytes) {
  struct Row {
    int32_t level;
    float radius;
    // Levels outside 1 to 3 are brought to the nearest valid one: 0 gives the values of level 1
    // and 9 those of level 3.
    uint32_t kind;
  } rows[] = {{1, 10.0f, 18}, {2, 15.0f, 19}, {3, 25.0f, 20}, {0, 10.0f, 18}, {9, 25.0f, 20}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.level);
    const CTActorAttack a = BuildBeastAttack({1, 2, 3, 1}, 10.0f, row.level, 0.25f);
    EXPECT_FLOAT_EQ(a.vector[3], row.radius);
    EXPECT_EQ(a.kind, row.kind);
    EXPECT_EQ(a.extraByte, 0);
    EXPECT_EQ(a.vector[0], 0.0f);
    EXPECT_EQ(a.vector[1], 0.0f);
    EXPECT_EQ(a.vector[2], 0.0f);
    // The angle is turned back by a quarter circle and by the last argument: -1.5707964 - 0.25 =
    // -1.8207964.
    EXPECT_FLOAT_EQ(a.power, -1.5707964f - 0.25f);
    EXPECT_EQ(a.start[0], 1.0f);
  }
}

TEST_F(PlayerAttacks, LockedBeastTargetIsStruckOnce) {
  struct Row {
    int32_t statusId;
    const char* calls;
  } rows[] = {{697, "seal(3) counter"}, {701, "seal(3) counter"}, {696, "strike counter"}, {-1, "strike counter"}};
  // Serves only as an address to lock on to. The recording world ignores the pointer and answers
  // with targetId, which decides between the two reactions: 697 and 701 take the element, other
  // ids take an ordinary strike, and the target's counter is cleared in both cases.
  int32_t target = 0;
  uint16_t counter = 5;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.statusId);
    Fighter p;
    PendBeastHit(&p, &target, &counter);
    world.targetId = row.statusId;
    world.log.Clear();
    p.OnBeastHit({0, 0, 0, 1}, 20.0f);
    EXPECT_EQ(world.log.Text(), row.calls);
    EXPECT_EQ(p.status->attack[0], 3);
    world.log.Clear();
    p.OnBeastHit({0, 0, 0, 1}, 20.0f);
    EXPECT_EQ(world.log.Text(), "");
  }
}

// The effects see the player through its port: a spell's strike is the
// beast hit, and the auras read the action's step counter.
TEST_F(PlayerAttacks, ThePortHandsEffectStrikesToTheBeastHitAndShowsTheActionStep) {
  int32_t target = 0;
  uint16_t counter = 5;
  Fighter p;
  PendBeastHit(&p, &target, &counter);
  world.targetId = 697;
  world.log.Clear();
  ::CTPlayer& port = p.port;
  port.ReactToEffect(nullptr, 30.0f, 0);
  EXPECT_EQ(world.log.Text(), "seal(3) counter");
  // A value the beast hit would not leave behind, so the port must be reading the live counter.
  p.stateStep = -7;
  EXPECT_EQ(port.GetActionStep(), -7);
}

TEST_F(PlayerAttacks, PartyMembersBeastHitGoesToItsCaller) {
  CTPartyChar member(nullptr, nullptr, nullptr, 0, kSuiTables.slots.slot);
  member.beastLevel = 1;
  // Cleared beforehand so that the 2 expected below can only come from the forwarded hit.
  member.status->SetAttack(0, 0, 0, 0);
  int32_t target = 0;
  Fighter p;
  p.partyBeastCaller = &member;
  p.beastTargetSet = 1;
  p.beastHitPending = 1;
  p.beastTarget = &target;
  world.log.Clear();
  p.OnBeastHit({0, 0, 0, 1}, 12.0f);
  EXPECT_EQ(member.status->attack[0], 2) << "the member struck with its beast";
  EXPECT_EQ(world.log.Text(), "");
  EXPECT_EQ(p.beastHitPending, 1);  // the player's own hit is still to come
}

TEST_F(PlayerAttacks, BeastTimelineCreatesTheEffectAndEndsInTheStand) {
  Fighter p;
  world.log.Clear();
  p.beastElement = 4;  // the callers set it before the summon
  p.SummonBeast(2, 4);
  EXPECT_EQ(p.rec.state, kPlayerBeast);
  EXPECT_EQ(p.playing, 75);
  for (int i = 0; i < 400 && p.rec.state == kPlayerBeast; ++i) p.Frame();
  EXPECT_EQ(p.rec.state, kPlayerStand);
  // The order matters as much as the calls: the effect is created first, then the field is faded,
  // and the restore comes last. Effect 47 is element 4 at level 2, one above the 46 at which that
  // element's effects start.
  EXPECT_EQ(world.log.Text(), "effect(47) fade(0,0.02) mode(0) restore");
  EXPECT_EQ(p.stateStep, 3);
}

// The two sounds follow element and level: call is 424 + 3 * element + level - 1 and strike is the
// same from 79, so element 2 at level 3 gives 432 and 87. The effects also come in threes by
// level, but their blocks are not in element order: elements 0 to 4 start at 40, 37, 43, 34 and
// 46.
TEST(PlayerAttackTables, BeastTablesByElementAndLevel) {
  struct Row {
    int32_t element, level, effect, call, strike;
    float distance;
  } rows[] = {
      {0, 1, 40, 424, 79, 9.0f}, {0, 3, 42, 426, 81, 0.0f}, {1, 2, 38, 428, 83, 0.0f},
      {2, 3, 45, 432, 87, 9.0f}, {3, 1, 34, 433, 88, 9.0f}, {4, 3, 48, 438, 93, 0.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.element * 10 + r.level);
    EXPECT_EQ(BeastEffectKind(r.element, r.level), r.effect);
    EXPECT_EQ(BeastCallSound(r.element, r.level), r.call);
    EXPECT_EQ(BeastStrikeSound(r.element, r.level), r.strike);
    EXPECT_EQ(BeastEffectDistance(r.element, r.level), r.distance);
  }
}

TEST(PlayerAttackTables, ThrownItems) {
  EXPECT_EQ(ThrownObjectCount(22), 3);
  EXPECT_EQ(ThrownObjectCount(21), 1);
  // A count of 0 marks an item that is not thrown, such as 5.
  EXPECT_EQ(ThrownObjectCount(5), 0);
  // The outer two of the three objects leave at equal angles to either side, 0.471239 radians or
  // 27 degrees.
  EXPECT_FLOAT_EQ(ThrownItemFan(22, 0), -0.471239f);
  EXPECT_FLOAT_EQ(ThrownItemFan(22, 2), 0.471239f);
  EXPECT_EQ(ThrownItemKind(21), 2);
  EXPECT_EQ(ThrownItemKind(22), 0);
  EXPECT_EQ(ThrownItemKind(23), 1);
  // Valid categories run from 0 to 11. Both neighbours of that range give null, so a caller must
  // check the result before it reads a motion.
  EXPECT_EQ(FinisherMotions(-1), nullptr);
  EXPECT_EQ(FinisherMotions(12), nullptr);
  EXPECT_EQ(FinisherSound(10), 416);
  EXPECT_EQ(FinisherSound(3), 411);
}

}  // namespace
