// The actor's frame: the held sound, a removal asked for in a state, the
// activation freeze, the speed-scale sub-steps and named motions in their
// spare slots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "actors/CTValObj.h"
#include "core/CMCallLog.h"
#include "core/Lzs.h"
#include "core/PowerState.h"
#include "field/CTActorHitsImp.h"
#include "graphics/CMPackage.h"
#include "iface/CMSoundMng.h"
#include "math/MathUtil.h"
#include "tests/common/SamplePack.h"
#include "tests/common/SoundMngDouble.h"
#include "tests/field/SyntheticRoom.h"
#include "vtg/VtgModel.h"

namespace {

// Hands out handles from 10 and records starts and stops.
class SoundFake final : public CMQuietSoundMngDouble {
 public:
  // Each start gets a new number, so the log tells which start a later stop belongs to, even when
  // the sound id repeats.
  int32_t PlaySe(int32_t id) override {
    log.Add("play(%d)=%d", id, next);
    return next++;
  }
  void StopSe(int32_t handle) override { log.Add("stop(%d)", handle); }
  CMCallLog log;
  int32_t next = 10;
};

// Counts its class state's runs and can ask to be removed in it.
class Counter final : public actors::CTValObj {
 public:
  // In a class state, so Update runs the class's step.
  Counter(VtgModelFile* m, CMPackage* chain, const char* prefix, uint32_t n) : actors::CTValObj(m, chain, prefix, n) {
    rec.state = 102;
  }
  void RunClassState(actors::ActorRecord& r) override {
    ++runs;
    // Moves the actor in the same step that asks for the removal, which lets a test see whether
    // the rest of the frame still ran afterwards.
    if (removeInState) r.flags |= actors::AF_REMOVE, position.x += 5.0f;
  }
  int runs = 0;
  bool removeInState = false;
};

TEST(ActorFrame, AHeldSoundStopsOnTheThirdFrameUnaskedAndAnotherIdReplacesItAtOnce) {
  SoundFake sound;
  SetSoundMng(&sound);
  {
    // The inner block ends the actor's life while the sound double is still installed; otherwise
    // the stop made by its destructor would be missing from the log read below.
    Counter a(nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(a.HoldSe(7), 10);
    a.Update();
    // Asking again for the same id returns the running handle and starts the count of unasked
    // frames over. The two updates after it are thus frames one and two, and the sound survives
    // them.
    EXPECT_EQ(a.HoldSe(7), 10) << "asked again: kept";
    a.Update(), a.Update();
    EXPECT_EQ(a.heldSeHandle, 10);
    a.Update();
    EXPECT_EQ(a.heldSeHandle, -1) << "the third frame unasked";
    EXPECT_EQ(a.heldSeId, -1);
    // Once stopped, the same id is started anew and gets the next handle, 11. Asking for id 8 then
    // stops 11 before it starts 12, as the order of the log shows.
    EXPECT_EQ(a.HoldSe(7), 11);
    EXPECT_EQ(a.HoldSe(8), 12) << "another id at once";
    EXPECT_EQ(a.heldSeId, 8);
  }
  EXPECT_EQ(sound.log.Text(), "play(7)=10 stop(10) play(7)=11 stop(11) play(8)=12 stop(12)")
      << "the destructor stops the last";
  // The double is a local, so it must be uninstalled before the test returns.
  SetSoundMng(nullptr);
}

TEST(ActorFrame, ARemovalAskedInAStateLetsTheFrameFinishAndReturnsOne) {
  Counter a(nullptr, nullptr, nullptr, 0);
  a.removeInState = true;
  // The return value is how the caller learns of the removal: 1 when the state asked for it, 0 for
  // the ordinary actor below.
  EXPECT_EQ(a.Update(), 1);
  EXPECT_EQ(a.rec.frame, 1u);
  EXPECT_FLOAT_EQ(a.world.col[3].x, 5.0f) << "the world matrix follows the state's move";
  EXPECT_EQ(a.hitSphere, nullptr);
  Counter b(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(b.Update(), 0);
}

// The events read and write the actor through its parameter flag word: the
// record's own flags, so a sheathed actor lets confirm-type event zones and
// the field wait through, and an event's one-shot motion pins the root.
TEST(ActorFrame, TheEventsParameterFlagWordIsTheRecordsFlagWord) {
  Counter a(nullptr, nullptr, nullptr, 0);
  a.rec.flags |= actors::AF_SHEATHED | actors::AF_REBASE_ROOT;
  // Reads through the returned pointer what was set on the record, which fails if the function
  // hands out a copy of the flags.
  EXPECT_NE(*a.GetParamFlags() & 0x80000u, 0u);
  // Writes through the same pointer. The root mode becomes 0x10000000 and a waiting re-base is
  // dropped, while the unrelated sheathed flag has to survive.
  a.SetMotionEndFlags(a.GetParamFlags());
  EXPECT_EQ(a.rec.flags & actors::AF_ROOT_MODE, 0x10000000u);
  EXPECT_EQ(a.rec.flags & actors::AF_REBASE_ROOT, 0u);
  EXPECT_NE(a.rec.flags & actors::AF_SHEATHED, 0u);
}

bool g_activation = false;

TEST(ActorFrame, TheActivationFreezeStopsAllButTheFrameCountUnlessTheMotionKeepsUpdating) {
  actors::SetActivationQuery([] { return g_activation; });
  Counter a(nullptr, nullptr, nullptr, 0);
  g_activation = true;
  // Moves the actor while it is frozen. The world matrix keeps x at 0 until an update gets past
  // the freeze, and then takes over the 3.
  a.position.x = 3.0f;
  EXPECT_EQ(a.Update(), 0);
  EXPECT_EQ(a.rec.frame, 1u);
  EXPECT_EQ(a.runs, 0);
  EXPECT_FLOAT_EQ(a.world.col[3].x, 0.0f);
  // With this set the actor runs its state and rebuilds its matrix although the freeze is still
  // on.
  a.motion.keepUpdating = 1;
  a.Update();
  EXPECT_EQ(a.runs, 1);
  EXPECT_FLOAT_EQ(a.world.col[3].x, 3.0f);
  g_activation = false;
  a.motion.keepUpdating = 0;
  a.Update();
  EXPECT_EQ(a.runs, 2);
  // The query is global, so it is removed before other tests update their actors.
  actors::SetActivationQuery(nullptr);
}

// Keeps a talk partner as the player does.
class Talker final : public actors::CTValObj {
 public:
  using actors::CTValObj::CTValObj;
  // Compares addresses and never reads through the pointer, so it also works for an actor that is
  // in the middle of being destroyed.
  void ForgetActor(actors::CTValObj* gone) override {
    if (partner == gone) partner = nullptr;
  }
  actors::CTValObj* partner = nullptr;
};

TEST(ActorFrame, AGoneActorIsNoLongerLookedAtNorKeptAsATalkPartner) {
  Talker player(nullptr, nullptr, nullptr, 0);
  Counter menuModel(nullptr, nullptr, nullptr, 0);
  menuModel.rec.flags |= actors::AF_PLAYER;  // carries the flag without being a player
  const VtgVector elsewhere{1, 2, 3, 1};
  {
    Counter npc(nullptr, nullptr, nullptr, 0);
    // The look target is a plain pointer into the other actor's record. If it were not cleared
    // when that actor is destroyed, the next update would read freed memory.
    player.SetTarget(&npc.rec.headPos);
    player.partner = &npc;
    menuModel.SetTarget(&npc.rec.headPos);
    Counter other(nullptr, nullptr, nullptr, 0);
    // Looks at a point that belongs to no actor; its own end, inside the same block, must do no
    // harm to the others.
    other.SetTarget(&elsewhere);
  }
  EXPECT_EQ(player.rec.lookTarget, nullptr);
  EXPECT_FLOAT_EQ(player.rec.lookBack, 0.1f) << "the head starts back";
  EXPECT_EQ(player.partner, nullptr);
  EXPECT_EQ(menuModel.rec.lookTarget, nullptr);
  Counter watcher(nullptr, nullptr, nullptr, 0);
  watcher.SetTarget(&elsewhere);
  // The return value tells whether any actor had been looking at this one.
  EXPECT_FALSE(menuModel.DetachFromTargets()) << "nobody looks at it";
  EXPECT_EQ(watcher.rec.lookTarget, &elsewhere) << "other targets stay";
}

class Drawn final : public actors::CTValObj {
 public:
  using actors::CTValObj::CTValObj;
  // Counts the call and leaves the packet untouched, which is why the passes can be given a null
  // one.
  void DrawModel(VtgPacket*) override { ++draws; }
  int draws = 0;
};

TEST(ActorFrame, OpaqueActorsDrawInTheOpaquePassFadingOnesInTheTranslucentCulledOnesNowhere) {
  // An alpha of exactly 1 belongs to the opaque pass, a value between 0 and 1 to the translucent
  // pass, and 0 to neither. The culled flag wins over both kinds.
  const struct {
    float alpha;
    bool culled;
    int opaque, translucent;
  } cases[] = {{1.0f, false, 1, 0}, {0.5f, false, 0, 1}, {0.0f, false, 0, 0}, {1.0f, true, 0, 0}, {0.5f, true, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alpha);
    SCOPED_TRACE(c.culled);
    Drawn a(nullptr, nullptr, nullptr, 0);
    a.alpha = c.alpha;
    if (c.culled) a.rec.flags |= actors::AF_CULLED;
    a.DrawOpaque(nullptr);
    EXPECT_EQ(a.draws, c.opaque);
    // Reset between the passes, so that each count stands for one pass.
    a.draws = 0;
    a.DrawTranslucent(nullptr);
    EXPECT_EQ(a.draws, c.translucent);
  }
}

TEST(ActorFrame, HitStopOnlyCountsDownAndTheDownHitsLastWhileTheirWindow) {
  Counter a(nullptr, nullptr, nullptr, 0);
  // Two frames of hit stop are used up by two updates, which neither run the state nor rebuild the
  // matrix; the third update does both.
  a.rec.hitStop = 2;
  // The window keeps running during the hit stop. It starts at 2, so the count of 3 survives the
  // two held updates and is cleared by the third.
  a.downHitWindow = 2, a.downHitCount = 3;
  a.position.x = 4.0f;
  EXPECT_EQ(a.Update(), 0);
  EXPECT_EQ(a.Update(), 0);
  EXPECT_EQ(a.runs, 0) << "held by the hit";
  EXPECT_FLOAT_EQ(a.world.col[3].x, 0.0f);
  EXPECT_EQ(a.rec.hitStop, 0);
  EXPECT_EQ(a.downHitCount, 3) << "within the window";
  a.Update();
  EXPECT_EQ(a.runs, 1);
  EXPECT_FLOAT_EQ(a.world.col[3].x, 4.0f);
  EXPECT_EQ(a.downHitCount, 0) << "the window ran out";
}

int g_reloadAsked = 0;

TEST(ActorFrame, OnlyAHitStoppedEnemyLooksAtTheTextureReloadSwitch) {
  actors::SetTextureReloadQuery([] {
    ++g_reloadAsked;
    return true;
  });
  const struct {
    bool enemy;
    uint8_t hitStop;
    int asked;
  } cases[] = {{true, 1, 1}, {false, 1, 0}, {true, 0, 0}};
  // The three cases vary one condition at a time: an enemy in hit stop asks, a non-enemy in hit
  // stop does not, and neither does an enemy outside it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.enemy);
    Counter a(nullptr, nullptr, nullptr, 0);
    if (c.enemy) a.rec.flags |= actors::AF_ENEMY;
    a.rec.hitStop = c.hitStop;
    // Cleared after the actor is built, so that just the update's own question is counted.
    g_reloadAsked = 0;
    a.Update();
    EXPECT_EQ(g_reloadAsked, c.asked);
  }
  actors::SetTextureReloadQuery(nullptr);
}

TEST(ActorFrame, DownIsStatesFourAndFive) {
  Counter a(nullptr, nullptr, nullptr, 0);
  // Covers the neighbours on both sides, 3 and 6, so that a range one too wide would show.
  for (int32_t s : {0, 1, 3, 4, 5, 6, 102}) {
    a.rec.state = s;
    EXPECT_EQ(a.IsDown(), s == 4 || s == 5) << s;
  }
}

#ifdef VOSK_SAMPLE_FILES

struct Resident : testutil::DiscPack {
  Resident() : DiscPack("joutyu01_usa.lzs") {}
  // The result depends on the sample pack holding this entry, so the tests check it for null
  // before building an actor from it.
  VtgModelFile* Hero() const { return static_cast<VtgModelFile*>(Find("sin_00.vtr")); }
};

TEST(ActorFrame, SpeedScaleRunsThreeSubStepsAtExactlyAThirdElseTwo) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  const struct {
    uint8_t flag;
    // With the flag off, a frame is two steps of 1.0 whatever the scale says. With it on, a step
    // is twice the scale: a third gives three steps of 2/3, again 2.0 in all, while 0.25 gives two
    // steps of 0.5 and so half the usual pace.
    float scale, perFrame;  // time steps of 1.0 a frame
  } cases[] = {{0, 0.5f, 2.0f}, {1, 1.0f / 3.0f, 3 * 2.0f / 3.0f}, {1, 0.25f, 2 * 0.5f}, {1, 0.5f, 2 * 1.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scale);
    Counter a(resident.Hero(), resident.package.get(), "sin", 81);
    a.rec.flags |= actors::AF_NO_CULL;
    a.motion.Play(17, 1.0f);
    a.motion.SetSpeedScaleFlag(c.flag);
    a.motion.speedScale = c.scale;
    // A reference to the running channel, so the time read after the update is the advanced one.
    const CTMotionChannel& channel = a.motion.channels[a.motion.current];
    const float before = channel.time;
    a.Update();
    EXPECT_NEAR(channel.time - before, c.perFrame * channel.speed, 1e-6f);
  }
}

TEST(ActorFrame, NamedMotionsAlternateTheTwoSpareSlotsAndAMissingNameStillEntersStateEleven) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  Counter a(resident.Hero(), resident.package.get(), "sin", 81);
  // The actor was built with 81 numbered motions, 0 to 80, so the spare slots are 81 and 82.
  EXPECT_EQ(a.motion.motionCount, 83u) << "two spare slots";
  a.motion.Play(17, 1.0f);
  a.motion.firstPlay = 0;  // past the first play, which cuts
  const struct {
    const char* name;
    float blend;
    uint32_t slot;
    float rate;
  } cases[] = {
      {"sin005.vtm", 0.3f, 81, 0.05f},                       // 0.2 or more fades at 0.05
      {"sin006.vtm", -1.0f, 82, actors::kDefaultBlendRate},  // negative: the default
      {"sin007.vtm", 0.15f, 81, 0.15f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Put back before each call, so that the 11 seen afterwards comes from this call and not from
    // the one before.
    a.rec.state = 102;
    a.PlayMotionByName(c.name, kMotionModeLoop, c.blend);
    EXPECT_EQ(a.rec.state, 11);
    EXPECT_EQ(a.motion.GetMotion(), c.slot);
    EXPECT_FLOAT_EQ(a.motion.blendRate, c.rate);
    EXPECT_EQ(a.returnToIdle, 1);
  }
  // A non-zero result means that the motion was found and placed. A name the package lacks and a
  // null package both give 0.
  EXPECT_NE(a.ReplaceMotion(resident.package.get(), "sin009.vtm", 82), 0);
  EXPECT_EQ(a.ReplaceMotion(resident.package.get(), "absent.vtm", 82), 0);
  EXPECT_EQ(a.ReplaceMotion(nullptr, "sin009.vtm", 82), 0);
  a.rec.state = 102;
  // The state is entered even without a motion, and the motion from the last loop case goes on in
  // slot 81. The failed lookup does not flip the toggle, which stands at 1 after three successful
  // plays: 81, 82, 81.
  EXPECT_EQ(a.PlayNamedMotion("absent.vtm", kMotionModeOnce, 0.1f), 11);
  EXPECT_EQ(a.rec.state, 11);
  EXPECT_EQ(a.motion.GetMotion(), 81u) << "the motion is left alone";
  EXPECT_EQ(a.namedMotionToggle, 1) << "the next named motion still goes to 82";
}

// A motion counts as the event's own only in the two spare slots, and only
// when it is none of the bound motions.
TEST(ActorFrame, AScriptedMotionPlaysInASpareSlotAndIsNoneOfTheBoundOnes) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  Counter a(resident.Hero(), resident.package.get(), "sin", 81);
  // Lowers the actor's own count without shrinking the player's table, so the spare slots move to
  // 5 and 6 and slot 7 lies beyond them.
  a.motionCount = 5;  // 0..4 bound, 5 and 6 the spare slots
  VtgMotion* const six = a.motion.motions[6];
  const struct {
    uint32_t playing;
    VtgMotion* sixData;
    // The last case plays the right slot but with motion 2's data in it, so it counts as a bound
    // motion; the slot number alone does not decide.
    bool scripted;
  } cases[] = {{5, six, true}, {6, six, true}, {4, six, false}, {7, six, false}, {6, a.motion.motions[2], false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.playing);
    a.motion.motions[6] = c.sixData;
    a.motion.Play(c.playing, 1.0f);
    EXPECT_EQ(a.IsPlayingEventMotion(), c.scripted);
  }
  // Puts the package's motion back before the second half uses the table again.
  a.motion.motions[6] = six;
  // The sample's named motions are its bound ones: none counts.
  a.motionCount = 81;
  // This plays from spare slot 81, yet its data is also bound under an ordinary number, so the
  // answer is false.
  a.PlayMotionByName("sin005.vtm", kMotionModeLoop, 0.1f);
  EXPECT_EQ(a.motion.GetMotion(), 81u);
  EXPECT_FALSE(a.IsPlayingEventMotion());
}

bool g_inputLocked = false;

TEST(ActorFrame, ANewTargetWhileThePlayerIsLockedIsLookedAtAtOnce) {
  actors::SetPlayerInputLockQuery([] { return g_inputLocked; });
  const VtgVector p{1, 2, 3, 1};
  // Runs the same steps with and without the lock, so the flag's fate can depend on nothing else.
  for (bool locked : {false, true}) {
    g_inputLocked = locked;
    Counter a(nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(a.rec.flags & actors::AF_INIT_PENDING) << "set by the common init";
    // A null target never clears the flag, locked or not; it takes a real target and the lock
    // together.
    a.SetTarget(nullptr);
    EXPECT_TRUE(a.rec.flags & actors::AF_INIT_PENDING);
    a.SetTarget(&p);
    EXPECT_EQ((a.rec.flags & actors::AF_INIT_PENDING) == 0, locked);
  }
  actors::SetPlayerInputLockQuery(nullptr);
}

TEST(ActorFrame, TheTrailRingsSampleTheBladeWhileASwordIsHeld) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  auto* blade = static_cast<VtgModelFile*>(CMPackage::FindData(resident.package.get(), "ken_00.vtr"));
  ASSERT_NE(blade, nullptr);
  Counter a(resident.Hero(), resident.package.get(), "sin", 81);
  a.rec.flags |= actors::AF_NO_CULL;
  a.SetScale(0.1f, 0.1f, 0.1f);
  a.motion.Play(2, 1.0f);
  a.Update();
  EXPECT_EQ(a.trailIndex, 0) << "no sword, no sample";
  // Sampling starts with the sword's model, one sample an update. After 11 updates the ring has
  // wrapped, 11 % 8 = 3 is the next slot to write, and slot 2 holds the newest sample read below.
  a.sword.model = blade;
  for (int i = 0; i < 11; ++i) a.Update();
  EXPECT_EQ(a.trailIndex, 11 % 8) << "a ring of eight";
  const VtgVector& base = a.trailBase[2];
  const VtgVector& tip = a.trailTip[2];
  EXPECT_NEAR(std::hypot(tip.x - base.x, tip.y - base.y, tip.z - base.z), 6.9f, 1e-3f) << "69 units at scale 0.1";
  EXPECT_EQ(tip.w, 1.0f);
  VtgMatrix node;
  ASSERT_EQ(a.GetSwordNodeMatrix(&node), 0);
  VtgMatrix blades;
  a.GetBladeMatrix(&blades);
  // The blade matrix has its origin at the tip, so it has to agree with the newest tip sample and
  // not with the base.
  EXPECT_NEAR(blades.col[3].x, tip.x, 1e-4f);
  EXPECT_NEAR(blades.col[3].z, tip.z, 1e-4f);
  VtgVector t;
  a.GetBladeThrowVector(&t);
  EXPECT_NEAR(std::hypot(t.x, t.y, t.z), 2.0f, 1e-4f) << "standing still";
  // An actor without a model has no node to hold a sword, and the function reports that with -1
  // instead of 0.
  Counter bare(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(bare.GetSwordNodeMatrix(&node), -1);
}

TEST(ActorFrame, TheRootPinsAtItsAnchorRebasesOnAskAndFreesItselfOnceTheFadeIsDone) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  Counter a(resident.Hero(), resident.package.get(), "sin", 81);
  a.rec.flags |= actors::AF_NO_CULL;
  a.motion.Play(2, 1.0f);  // the walk moves its root
  for (int i = 0; i < 5; ++i) a.Update();
  // Takes the root's present position as the anchor and sets the two-bit root mode to 0x10000000.
  // The updates before it matter, because they carry the root away from its start.
  a.PinRootMotion(a.rec);
  const VtgVector anchor = a.rootAnchor;
  EXPECT_EQ(anchor.x, a.motion.rootPosition.x);
  EXPECT_EQ(a.rec.flags & 0x30000000u, 0x10000000u);
  a.Update();
  // The pin reaches the motion player with the next update, which copies the anchor into its root
  // offset.
  EXPECT_EQ(a.motion.rootOffsetOn, 1);
  EXPECT_EQ(a.motion.rootOffset[0], anchor.x);
  // The idle pins put their own anchors in, and the drawn root stays there.
  a.idleRoot = {1, 2, 0, 0}, a.altIdleRoot = {3, 4, 0, 0};
  a.PinRootToIdle(a.rec);
  EXPECT_EQ(a.rootPrev.x, 1.0f);
  // The walk goes on moving its root during these updates, but the offset has to stay at the idle
  // anchor of 1, 2.
  for (int i = 0; i < 10; ++i) a.Update();
  EXPECT_EQ(a.motion.rootOffsetOn, 1);
  EXPECT_EQ(a.motion.rootOffset[0], 1.0f);
  EXPECT_EQ(a.motion.rootOffset[1], 2.0f);
  a.PinRootToAltIdle(a.rec);
  EXPECT_EQ(a.rootAnchor.x, 3.0f);
  // A re-base takes the offset of that step and keeps the old anchor.
  a.rec.flags |= 0x08000000u;
  a.Update();
  // The request is used up by one update. The anchor set by the alternative idle pin moves to the
  // old anchor, and the present root position becomes the new one.
  EXPECT_FALSE(a.rec.flags & 0x08000000u);
  EXPECT_EQ(a.oldAnchor.x, 3.0f);
  EXPECT_EQ(a.rootAnchor.x, a.motion.rootPosition.x);
  // Pinned until the fade: the mode goes when the blend is complete.
  a.rec.flags = (a.rec.flags & ~0x30000000u) | 0x20000000u;
  // The fade is incomplete after one update, so the pin must hold; within five more it is done,
  // the mode falls to 0 and the offset is switched off.
  a.motion.PlayBlend(17, 1.0f, 0.25f);
  a.Update();
  EXPECT_EQ(a.rec.flags & 0x30000000u, 0x20000000u) << "still fading";
  for (int i = 0; i < 5; ++i) a.Update();
  EXPECT_EQ(a.rec.flags & 0x30000000u, 0u);
  EXPECT_EQ(a.motion.rootOffsetOn, 0) << "the root is left alone";
}

// The hero's head direction's heading in the world (atan2 of z, x).
float HeadHeading(actors::CTValObj& a) {
  VtgMatrix head;
  // Puts the head node's matrix into the world before the forward vector is turned by it, so the
  // heading includes the actor's own yaw as well as the pose.
  VtgMath__MtxMul(&head, &a.world, &a.motion.worldMatrices[a.rec.headNode]);
  VtgVector d;
  VtgMath__MtxApplyVec4(&d, &head, &a.lookForward);
  return std::atan2(d.z, d.x);
}

TEST(ActorFrame, TheHeadFollowsATargetAheadOfItsQuarterTurnAndReturnsFromOneBeyond) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  auto make = [&] {
    auto a = std::make_unique<Counter>(resident.Hero(), resident.package.get(), "sin", 81);
    a->rec.flags |= actors::AF_NO_CULL;
    // The flag is still set from construction, and the head is meant to be tested as it behaves
    // once that phase is over.
    a->rec.flags &= ~actors::AF_INIT_PENDING;  // as the player's states do
    a->SetScale(0.1f, 0.1f, 0.1f);
    a->motion.Play(17, 1.0f);
    a->Update();
    return a;
  };
  for (float degrees : {60.0f, -60.0f, 100.0f, 180.0f}) {
    SCOPED_TRACE(degrees);
    // The twin plays the same motion without a target. Comparing the two removes the head movement
    // that belongs to the motion itself.
    auto looking = make(), twin = make();
    const float h = HeadHeading(*twin) + degrees * 0.017453292f;
    const VtgVector at = twin->rec.headPos;
    // The target stands 20 units away at the height of the head, so the angle to it is purely a
    // matter of heading.
    const VtgVector target{at.x + std::cos(h) * 20.0f, at.y, at.z + std::sin(h) * 20.0f, 1};
    looking->SetTarget(&target);
    // Both actors are stepped together, because the comparison below holds just for the same
    // moment of the motion.
    for (int i = 0; i < 60; ++i) looking->Update(), twin->Update();
    const float turned = GetAngleDelta(HeadHeading(*twin), HeadHeading(*looking));
    if (std::fabs(degrees) < 90.0f) {
      // The product is positive when the head turned to the same side as the target, which covers
      // +60 and -60 with one check.
      EXPECT_GT(turned * degrees, 0.0f) << "toward the target";
      EXPECT_GT(std::fabs(turned), 0.3f);
    } else {
      EXPECT_NEAR(turned, 0.0f, 0.01f) << "back on the motion's pose";
    }
  }
}

TEST(ActorFrame, SurprisedThenTalkPlaysTheAlternativeSurpriseForSomeCharactersAndEndsInTalk) {
  const Resident resident;
  ASSERT_NE(resident.Hero(), nullptr);
  static uint8_t table[48];
  // With each slot mapped to the motion of the same number, the motion that plays reveals which
  // slot the action chose.
  for (int32_t s = 0; s < 48; ++s) table[s] = uint8_t(s);  // slot s plays motion s
  const struct {
    uint32_t type;
    // Types 5 and 659 take motion 13; the other types tried here take 16.
    uint32_t motion;
  } cases[] = {{4, 16}, {5, 13}, {0x80000002u, 16}, {145, 16}, {659, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Counter a(resident.Hero(), resident.package.get(), "sin", 81);
    a.motionTable = table, a.motionSlotCount = 48;
    a.statusType = c.type;
    a.yaw = 0.4f;
    const VtgVector elsewhere{1, 0, 1, 1};
    // Gives the actor a target first, so that the null one passed to the action is seen to clear
    // it.
    a.SetTarget(&elsewhere);
    a.SetAction(1u, nullptr);
    EXPECT_EQ(a.motion.GetMotion(), c.motion);
    EXPECT_FALSE(a.motion.IsLoop()) << "once";
    EXPECT_EQ(a.rec.state, 12) << "the talk state";
    EXPECT_EQ(a.rec.lookTarget, nullptr) << "facing nowhere new";
    // Without a target to face, the talk keeps the yaw the actor already has.
    EXPECT_FLOAT_EQ(a.talkYaw, 0.4f);
    EXPECT_EQ(a.talkTimer, 300);
  }
}

TEST(ActorFrame, ActionsSetTheirStatesAndATargetIsFacedAndLookedAt) {
  static uint8_t table[48];
  for (int32_t s = 0; s < 48; ++s) table[s] = uint8_t(s);
  // No model is needed, since these checks concern states, flags and targets.
  Counter a(nullptr, nullptr, nullptr, 0);
  a.motionTable = table, a.motionSlotCount = 48;
  const VtgVector east{10, 0, 0, 1};
  a.SetAction(2u, &east);
  EXPECT_EQ(a.rec.state, 12);
  EXPECT_EQ(a.rec.lookTarget, &east);
  // A yaw y faces the heading -pi/2 - y in the x-z plane, so heading 0, which is +x, needs a yaw
  // of -pi/2.
  EXPECT_FLOAT_EQ(a.facingTarget, -1.5707964f) << "the yaw that faces +x";
  a.SetAction(3u, nullptr);
  EXPECT_EQ(a.rec.state, 9);
  EXPECT_TRUE(a.rec.flags & actors::AF_SHEATHED);
  a.SetAction(4u, nullptr);
  EXPECT_EQ(a.rec.state, 10);
  EXPECT_FALSE(a.rec.flags & actors::AF_SHEATHED);
  a.SetAction(12u, nullptr);
  EXPECT_EQ(a.rec.state, 11);
  // While the lock is set, an action is ignored as a whole: the state stays at 11 and does not
  // become 9.
  a.actionLock = 1;
  a.SetAction(3u, nullptr);
  EXPECT_EQ(a.rec.state, 11) << "locked";
  a.actionLock = 0;
  const VtgVector route[2] = {{0, 0, 20, 1}, {5, 0, 20, 1}};
  a.yaw = 3.0f;
  a.StartPath(route, 2, true, false);
  EXPECT_EQ(a.rec.state, 13);
  // The actor keeps a pointer to the caller's points, so the array has to outlive the walk.
  EXPECT_EQ(a.rec.target, route);
  EXPECT_TRUE(a.rec.flags & actors::AF_ROUTE);
  EXPECT_EQ(a.moveArrive, 2);
  EXPECT_EQ(a.moveArriveArg, 1);
  // The heading of the yaw 3.0 is -1.5708 - 3.0 = -4.5708. That is below -pi, so a full turn is
  // added, which gives 1.7124.
  EXPECT_NEAR(a.rec.moveYaw, -1.5707964f - 3.0f + 6.2831853f, 1e-5f) << "wrapped";
  a.StartMoveTo(&east, true);
  EXPECT_FALSE(a.rec.flags & actors::AF_ROUTE);
  EXPECT_EQ(a.runFlag, 1);
  // A move asked for in state 5 is dropped and the earlier target stays. Going idle, in contrast,
  // does leave that state.
  a.rec.state = 5;
  a.StartMoveTo(route, false);
  EXPECT_EQ(a.rec.target, &east) << "not while down";
  a.SetIdle();
  EXPECT_EQ(a.rec.state, 1);
  EXPECT_EQ(a.FindMotionSlot(7), 7);
  // The value 255 ends the table. Entry 7 still holds 7 and the count is still 48, but the search
  // stops at entry 3 and gives -1.
  table[3] = 255;  // the table ends there
  EXPECT_EQ(a.FindMotionSlot(7), -1);
}

// An actor that can be dead without a status.
class Mortal final : public actors::CTValObj {
 public:
  using actors::CTValObj::CTValObj;
  bool IsDead() override { return dead; }
  bool dead = false;
};

bool g_versus = false;

TEST(ActorFrame, MapZeroChangeVolumeStopsADeadDownSuspendedOrVersusPlayerAndNobodyElse) {
  const testutil::DiscPack map("m000.lzs");
  ASSERT_TRUE(map.decoded);
  auto* collision = static_cast<const VtgCollision*>(map.Find("main_map.vtc"));
  ASSERT_NE(collision, nullptr);
  room::Registry registry;
  registry.AddModel(collision);
  SetActorHits(GetFieldActorHits());
  actors::SetVersusQuery([] { return g_versus; });
  // The volume lies 180 to 220 ahead of entry 0 along its yaw.
  const float yaw = -0.70f, ahead = -1.5707964f - yaw;
  const float ex = 70.57f, ez = 526.71f, dx = std::cos(ahead), dz = std::sin(ahead);
  const struct {
    const char* name;
    bool player, dead, versus;
    int32_t state;
    int32_t suspend;
    bool passes;
  } cases[] = {
      {"a player", true, false, false, 102, 0, true},
      {"a dead player", true, true, false, 102, 0, false},
      {"a player down", true, false, false, 5, 0, false},
      {"a sliding player", true, false, false, 7, 0, false},
      {"a suspended player", true, false, false, 102, 2, false},
      {"a versus player", true, false, true, 102, 0, false},
      {"a dead actor who is no player", false, true, false, 102, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Actors live on the game heap: the hit sphere follows their matrix there.
    auto actor = std::make_unique<Mortal>(nullptr, nullptr, nullptr, 0);
    Mortal& a = *actor;
    if (c.player) a.rec.flags |= actors::AF_PLAYER;
    a.dead = c.dead;
    a.rec.state = c.state;
    g_versus = c.versus;
    g_powerState.suspendState = c.suspend;
    // Starts each actor 160 ahead of the entry, 20 short of the volume, and walks it straight at
    // it.
    a.position = {ex + dx * 160, 0, ez + dz * 160, 0};
    a.rec.speed = 0.5f;
    a.rec.moveYaw = ahead;
    for (int i = 0; i < 40; ++i) a.MoveForward(a.rec);
    // Projects the position onto the walking direction, which makes the result comparable with the
    // 180 and 220 of the volume.
    const float along = (a.position.x - ex) * dx + (a.position.z - ez) * dz;
    if (c.passes) {
      EXPECT_GT(along, 195.0f);
    } else {
      // An actor that is stopped ends between 174 and 176, about 5 short of the volume's near
      // side, while one that passes is well inside it.
      EXPECT_LT(along, 180.0f - 4.0f);
      EXPECT_GT(along, 180.0f - 6.0f);
    }
  }
  // These are globals that later tests read as well, so they go back to their resting values.
  g_powerState.suspendState = 0;
  g_versus = false;
  actors::SetVersusQuery(nullptr);
  SetActorHits(nullptr);
}

#endif

}  // namespace
