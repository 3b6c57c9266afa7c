// The fire bird: its flight routine, the attack cycle, the blows that glance
// off or bring it down, the swoops, screeches and fall, its fire colour,
// hand sparks and shadow strength, and what it sets up and clears.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "SuzFixture.h"
#include "enemies/EnemyFactory.h"
#include "enemies/EnemyState.h"
#include "enemies/KindCommon.h"
#include "math/MathUtil.h"
#include "particles/ParticleBehaviours.h"
#include "platform/Exit.h"
#include "rules/CTCharStatus.h"
#include "vtg/VtgModel.h"

namespace suz_test {
namespace {

using enemies::CTBossSuz;
using enemies_test::KindHits;
constexpr float kPi = 3.14159265f;

// Headings here are measured in the ground plane with 0 along +x and pi/2 along +z, so a velocity
// of (0, y, 3) gives pi/2 whatever its y is.
float HeadingOf(const VtgVector& v) { return std::atan2(v.z, v.x); }

// ---- Flight ----

using SuzFlight = SuzTest;

// Which side the bird circles on is held in the sign of m_fCircleOffset, so a mode that let it
// cross zero would swing the bird over to the other side in mid-flight. The third case fixes the
// tie: a start of exactly 0 counts as the positive side and ends at +pi.
TEST_F(SuzFlight, TheCircleOffsetKeepsItsSignAcrossModeChanges) {
  struct Case {
    float start;
    float sign;  // of every offset seen, and of the end
  };
  const Case cases[] = {{0.3f * kPi, 1}, {-0.3f * kPi, -1}, {0.0f, 1}};
  for (const Case& c : cases) {
    CTBossSuz& s = Make();
    PlaceAt(150);
    s.m_fMoveSpeed = 2;
    s.m_fCircleOffset = c.start;
    s.m_fCircleStep = 0;
    // Mode 4 has to stay last in this list, because the check after the loop expects the offset it
    // leaves, +pi or -pi. The modes before it try the sign across approach, turn and hold in one
    // unbroken run, without resetting the bird.
    for (int mode : {1, 4, 8, 2, 0, 3, 1, 4}) {
      for (int f = 0; f < 40; ++f) {
        s.Fly(mode, -64);
        ASSERT_GE(s.m_fCircleOffset * c.sign, 0.0f) << "start " << c.start << " mode " << mode;
      }
    }
    // Forty frames of mode 4 bring it to the full turn-away of its side.
    EXPECT_NEAR(s.m_fCircleOffset, c.sign * kPi, 1e-4f) << c.start;
  }
}

// Slot kHistory - 1 holds the newest heading. Ten frames are run so that even a small steering
// step per frame would add up and show.
TEST_F(SuzFlight, ModeZeroKeepsTheOffsetAndTheHeading) {
  CTBossSuz& s = Make();
  PlaceAt(150);
  s.m_fCircleOffset = 0.25f;
  const float heading = s.m_aHeading[CTBossSuz::kHistory - 1];
  for (int f = 0; f < 10; ++f) s.Fly(0, -64);
  EXPECT_FLOAT_EQ(s.m_fCircleOffset, 0.25f);
  EXPECT_FLOAT_EQ(s.m_aHeading[CTBossSuz::kHistory - 1], heading);
}

// Steering writes the newest history slot, while the movement reads the oldest. The body's yaw is
// taken from the newest one, so the bird visibly turns before its path bends.
TEST_F(SuzFlight, TheDisplacementFollowsTheAttitudeFiveFramesLate) {
  CTBossSuz& s = Make();
  PlaceAt(0);
  suz->position.x = field.player.at.x;
  suz->position.z = field.player.at.z - 200;  // the player lies along +z: heading pi/2
  s.m_fMoveSpeed = 4;
  s.m_fCircleOffset = 0;
  // Both histories are emptied so that the first five frames have a known answer, a heading of 0
  // along +x. Headings left over from placing the bird would otherwise drive those frames.
  for (int i = 0; i < CTBossSuz::kHistory; ++i) s.m_aHeading[i] = 0, s.m_aPitch[i] = 0;
  std::vector<float> newest;
  for (int k = 1; k <= 12; ++k) {
    s.Fly(6, -85);  // at the wanted height: the pitch stays small
    newest.push_back(s.m_aHeading[CTBossSuz::kHistory - 1]);
    const float moved = HeadingOf(s.m_vVelocity);
    // On frame 6 the index is 0, so the bird moves along the heading pushed on frame 1; on frame
    // 12 it moves along the one pushed on frame 7. Up to frame 5 the zeros written above are still
    // coming out.
    const float expected = k <= 5 ? 0.0f : newest[size_t(k - 6)];
    EXPECT_NEAR(moved, expected, 1e-5f) << "frame " << k;
    // The body turns at once.
    EXPECT_NEAR(s.rotation.y, WrapAngle(-kPi / 2 - newest.back()), 1e-5f);
  }
  // Without a real turn on the first frame, a bird that flew straight on would meet every check in
  // the loop with zeros.
  EXPECT_GT(newest[0], 0.1f);
}

// The two bounds at the end work together: the upper one shows that the rate is held to the limit,
// the lower one that the limit was really reached. A bird that hardly pitched at all would pass
// the first alone.
TEST_F(SuzFlight, ThePitchRateNeverExceedsTheCruiseSpeed) {
  for (int mode = 0; mode <= 3; ++mode) {
    CTBossSuz& s = Make();
    enemies::SuzCruiseSpeed() = 0.02f;
    PlaceAt(120);
    s.m_fMoveSpeed = 10;
    s.m_fPitchRate = 0;
    float most = 0;
    for (int f = 0; f < 300; ++f) {
      // Far below the wanted height, then far above it.
      if (f == 0) suz->position.y = -100;
      // Height grows toward negative y, so -900 is high up. The jump comes halfway through, which
      // makes the rate swing from one extreme to the other and tests the limit in both directions.
      if (f == 150) suz->position.y = -900;
      s.Fly(mode, -64);
      most = std::fmax(most, std::fabs(s.m_fPitchRate));
    }
    EXPECT_LE(most, 0.02f + 1e-6f) << "mode " << mode;
    EXPECT_GT(most, 0.019f) << "mode " << mode;
  }
}

// PushHeading moves each slot down by one, adds its argument to the last newest heading and
// returns the slot that is now the oldest. With slots filled 0, 1, 2 and so on, the old slot 1
// lands in slot 0 and 1.0 comes back.
TEST_F(SuzFlight, HistoriesShiftTowardTheOldestAndWrap) {
  CTBossSuz& s = Make();
  for (int i = 0; i < CTBossSuz::kHistory; ++i) s.m_aHeading[i] = float(i);
  // 3.0 is chosen so that adding 0.5 passes pi: 3.5 wraps to about -2.78. The unwrapped 3.0 must
  // still be found one slot lower.
  s.m_aHeading[5] = 3.0f;
  EXPECT_FLOAT_EQ(s.PushHeading(0.5f), 1.0f);
  EXPECT_NEAR(s.m_aHeading[5], 3.5f - 2 * kPi, 1e-5f);
  EXPECT_FLOAT_EQ(s.m_aHeading[4], 3.0f);
}

// ---- The attack cycle ----

using SuzThink = SuzTest;

// The low two bits of m_nAttackCount choose the attack: 0 gives the stomp, 1 swoop A, 2 either of
// these, 3 swoop B. Twenty-four attacks make six full rounds, which gives the free third place
// several chances to show a wrong state.
TEST_F(SuzThink, EveryFourthAttackIsSwoopBAndTheCycleStartsWithStompThenSwoopA) {
  CTBossSuz& s = Make();
  PlaceAt(150);
  s.m_cSense.m_bAlerted = 1;
  int seen = 0;
  for (int tries = 0; tries < 2000 && seen < 24; ++tries) {
    s.state = CTBossSuz::kCircle;
    // The 7 is a marker. Swoop B starts directly from here and needs its step at 0, so the check
    // below passes only if Think resets it.
    s.m_nStep = 7;
    s.m_cSense.m_nTimer = s.m_cSense.m_nInterval;
    const uint32_t before = s.m_nAttackCount;
    s.Think();
    // Think may let a due timer pass without attacking. The count tells the two outcomes apart,
    // and when it has not moved the state must not have moved either. The limit of 2000 tries
    // keeps the loop finite.
    if (s.m_nAttackCount == before) {
      ASSERT_EQ(s.state, CTBossSuz::kCircle);
      continue;
    }
    ++seen;
    // The count from before the call is used because choosing an attack raises it. The first
    // attack is thus judged as 0, the stomp.
    switch (before & 3) {
      case 0:
        EXPECT_EQ(s.state, CTBossSuz::kFlyAwayStomp) << before;
        break;
      case 1:
        EXPECT_EQ(s.state, CTBossSuz::kFlyAwaySwoopA) << before;
        break;
      case 2:
        EXPECT_TRUE(s.state == CTBossSuz::kFlyAwayStomp || s.state == CTBossSuz::kFlyAwaySwoopA) << before;
        break;
      default:
        EXPECT_EQ(s.state, CTBossSuz::kSwoopB) << before;
        EXPECT_EQ(s.m_nStep, 0);
        break;
    }
  }
  EXPECT_EQ(seen, 24);
}

// The timer is made due before each call, so the state is what holds the attack back. Two hundred
// tries per state are needed because a single quiet call proves little: Think can pass up an
// attack while circling too.
TEST_F(SuzThink, OnlyHoverAndCirclingChooseAttacks) {
  CTBossSuz& s = Make();
  PlaceAt(150);
  s.m_cSense.m_bAlerted = 1;
  for (uint32_t st : {CTBossSuz::kStompRun, CTBossSuz::kScreech, CTBossSuz::kWalk}) {
    for (int i = 0; i < 200; ++i) {
      s.state = st;
      s.m_cSense.m_nTimer = s.m_cSense.m_nInterval;
      s.Think();
    }
    EXPECT_EQ(s.m_nAttackCount, 0u) << st;
  }
}

// ---- Blows ----

class SuzHits : public SuzTest {
 protected:
  KindHits::Sphere* Body() { return KindHits::S(suz->m_pHitObj); }
  // This only marks the sphere as struck, with the kind of blow and flag 0x80. Nothing reacts
  // until the test calls OnBodyHit or OnHit itself, which lets it set guard, health or damage in
  // between.
  void Strike(uint8_t kind) {
    Body()->attackKind = kind;
    Body()->flags |= 0x80;
  }
};

TEST_F(SuzHits, TheBodySphereSitsOnTheBodyMatrix) {
  CTBossSuz& s = Make();
  ASSERT_NE(s.m_pHitObj, nullptr);
  EXPECT_EQ(Body()->owner, &s.m_mBody);
  EXPECT_EQ(Body()->kind, 4);
  EXPECT_FLOAT_EQ(Body()->radius, 20.0f);
  EXPECT_EQ(Body()->flags & 0x400200u, 0x400200u);
  EXPECT_EQ(s.state, CTBossSuz::kAwaitFight);
}

// Outside the screech and the return, a blow raises the shield and a guard of 30 frames. Inside
// them kind 9 only sounds 154, while kind 21 sounds 155 and sends the bird to the centre. A
// running down timer makes the handler ignore even kind 21.
TEST_F(SuzHits, BodyBlowsCountOnlyDuringTheScreechAndTheReturn) {
  struct Case {
    uint32_t state;
    uint8_t kind;
    uint32_t down;  // down timer
    uint32_t after;
    bool shield;
    int32_t sound;  // played once, -1 none
  };
  const Case cases[] = {
      {CTBossSuz::kCircle, 21, 0, CTBossSuz::kCircle, true, -1},
      {CTBossSuz::kStompRun, 21, 0, CTBossSuz::kStompRun, true, -1},
      {CTBossSuz::kFireballs, 9, 0, CTBossSuz::kFireballs, true, -1},
      {CTBossSuz::kScreech, 9, 0, CTBossSuz::kScreech, false, 154},
      {CTBossSuz::kScreech, 3, 0, CTBossSuz::kScreech, false, -1},
      {CTBossSuz::kScreech, 21, 0, CTBossSuz::kReturnToCentre, false, 155},
      {CTBossSuz::kReturnToCentre, 21, 0, CTBossSuz::kReturnToCentre, false, 155},
      {CTBossSuz::kScreech, 21, 50, CTBossSuz::kScreech, false, -1},  // grounded: nothing
  };
  for (const Case& c : cases) {
    CTBossSuz& s = Make();
    field.sound.played.clear();
    std::memset(field.world.gates, 0, sizeof field.world.gates);
    s.state = c.state;
    s.m_nDownTimer = c.down;
    s.m_nHitGuard = 0;
    // The timer and both flags are given values that differ from those expected later. The zeros
    // checked for the return to the centre can then come only from OnBodyHit.
    s.m_fTimer = 33;
    s.m_bRear = s.m_bDive = 1;
    Strike(c.kind);
    // Flag 8 is cleared first, so finding it afterwards shows that the shield set it in this very
    // call.
    Body()->flags &= ~8u;
    world.discs.clear();
    s.OnBodyHit();
    // The shield: a fading sphere on the body point.
    ASSERT_EQ(world.discs.size(), c.shield ? 1u : 0u) << c.state << "/" << int(c.kind);
    if (c.shield) {
      EXPECT_EQ(world.discs[0].model, "suz_kyutai.vtr");
      EXPECT_FLOAT_EQ(world.discs[0].at.x, s.m_mBody.col[3].x);
      EXPECT_FLOAT_EQ(world.discs[0].scale, 0.1f);
    }
    EXPECT_EQ(s.state, c.after) << c.state << "/" << int(c.kind);
    EXPECT_EQ(s.m_nHitGuard, c.shield ? 30 : 0) << c.state << "/" << int(c.kind);
    EXPECT_EQ((Body()->flags & 8u) != 0, c.shield) << c.state << "/" << int(c.kind);
    if (c.down == 0) {
      EXPECT_EQ(Body()->flags & 0x80u, 0u) << c.state;
    }
    for (int32_t id : {154, 155}) EXPECT_EQ(field.sound.Count(id), id == c.sound ? 1 : 0) << c.state << "/" << id;
    // This covers the case that starts in kReturnToCentre as well: a second blow of kind 21 begins
    // the return afresh, with its timer at 0 and motion 4, instead of letting the old one run on.
    if (c.after == CTBossSuz::kReturnToCentre) {
      EXPECT_EQ(s.m_fTimer, 0.0f);
      EXPECT_EQ(s.m_bRear + s.m_bDive, 0);
      EXPECT_EQ(s.motion->GetMotion(), 4u);
    }
  }
}

// The shield follows the body point through a link the bird ends: for the
// last sphere when a new one rises, and in its destructor, so the field never
// reads a gone bird.
TEST_F(SuzHits, TheShieldFollowsTheBodyPointUntilTheBirdEndsItsLink) {
  CTBossSuz& s = Make();
  s.state = CTBossSuz::kCircle;
  for (int blow = 0; blow < 2; ++blow) {
    Strike(9);
    // The first blow leaves a guard of 30. Setting it to 0 lets the second one raise a sphere of
    // its own, which is what ends the link of the older sphere.
    s.m_nHitGuard = 0;
    s.OnBodyHit();
  }
  ASSERT_EQ(world.discs.size(), 2u);
  EXPECT_EQ(world.discs[0].follow, &s.m_mBody.col[3]);
  EXPECT_EQ(world.discs[1].follow, &s.m_mBody.col[3]);
  EXPECT_FALSE(world.discs[0].linked) << "the older sphere stops following";
  EXPECT_TRUE(world.discs[1].linked);
  // The reference s is dead from here on. The disc's follow pointer still aims into the destroyed
  // bird's matrix, so the cleared link is what must keep it from being read.
  suz.reset();
  EXPECT_FALSE(world.discs[1].linked) << "the destructor ends the last link";
}

// A knock-down needs a damage sum above 100 or a blow of kind 21: 101 fells the bird, 100 makes it
// flinch. Once m_bDowned is set neither is enough, as the fourth case shows with 150 and kind 21.
// Health at 0 overrides that, so a beaten bird still goes down.
TEST_F(SuzHits, AGroundedBirdIsKnockedDownOncePerLanding) {
  struct Case {
    uint16_t damage;
    uint8_t kind;
    uint8_t downed;
    float hp;
    uint32_t after;
    uint32_t motion;  // side 0: knock-down 15, flinch 21
  };
  const Case cases[] = {
      {101, 0, 0, 50, CTBossSuz::kDown, 15}, {100, 0, 0, 50, CTBossSuz::kGrounded, 21},
      {0, 21, 0, 50, CTBossSuz::kDown, 15},  {150, 21, 1, 50, CTBossSuz::kGrounded, 21},
      {0, 0, 1, 0, CTBossSuz::kDown, 15},
  };
  for (const Case& c : cases) {
    CTBossSuz& s = Make();
    s.state = CTBossSuz::kWalk;
    s.m_bWalk = 1;
    s.m_bDowned = c.downed;
    s.m_nDamageSum = c.damage;
    s.m_fHitYaw = WrapAngle(-kPi / 2 - s.rotation.y + kPi);  // from behind: side 0
    s.status->hp = c.hp;
    Strike(c.kind);
    s.OnHit();
    EXPECT_EQ(s.state, c.after) << c.damage << "/" << int(c.kind) << "/" << int(c.downed);
    EXPECT_EQ(s.motion->GetMotion(), c.motion) << c.damage;
    if (c.after == CTBossSuz::kDown) {
      EXPECT_EQ(s.m_bDowned, 1);
      EXPECT_EQ(s.m_bWalk, 0);
      EXPECT_EQ(s.m_nHitGuard, 60);
    } else {
      EXPECT_EQ(s.m_bWalk, 1);
    }
  }
}

// The blow's heading is compared with the facing and sorted into four sides, each with its own
// pair of motions. The numbers do not run evenly: the side at -pi/2 uses motion 0 for the
// knock-down, so it cannot be worked out as a base plus the side.
TEST_F(SuzHits, TheKnockDownAndFlinchMotionsFollowTheSideOfTheBlow) {
  struct Case {
    float offset;  // of the blow's heading from the facing
    uint32_t knockDown, flinch;
  };
  const Case cases[] = {{kPi, 15, 21}, {0.0f, 17, 23}, {kPi / 2, 16, 22}, {-kPi / 2, 0, 20}};
  for (const Case& c : cases) {
    for (bool down : {true, false}) {
      CTBossSuz& s = Make();
      s.state = CTBossSuz::kWalk;
      s.m_bWalk = 1;
      // A damage sum of 200 would knock the bird down in both runs. Setting m_bDowned blocks that,
      // and the same blow then takes the flinch branch.
      s.m_bDowned = down ? 0 : 1;
      s.m_nDamageSum = 200;
      s.status->hp = 50;
      s.m_fHitYaw = WrapAngle(-kPi / 2 - s.rotation.y + c.offset);
      Strike(0);
      s.OnHit();
      EXPECT_EQ(s.motion->GetMotion(), down ? c.knockDown : c.flinch) << c.offset << "/" << down;
    }
  }
}

// Kind 21 and a damage sum of 500 would each fell a walking bird. In these two states they must
// change neither state nor motion, or the landing would be cut short before its motion ends.
TEST_F(SuzHits, WhileLandingABlowOnlyShowsItsEffect) {
  for (uint32_t st : {CTBossSuz::kLevelOut, CTBossSuz::kGrounded}) {
    CTBossSuz& s = Make();
    std::memset(field.world.gates, 0, sizeof field.world.gates);
    field.sound.played.clear();
    s.state = st;
    s.m_bWalk = 1;
    s.status->hp = 50;
    s.m_nDamageSum = 500;
    const uint32_t before = s.motion->GetMotion();
    Strike(21);
    s.OnHit();
    EXPECT_EQ(s.state, st);
    EXPECT_EQ(s.motion->GetMotion(), before);
    EXPECT_EQ(field.sound.Count(154) + field.sound.Count(155), 0);
  }
}

// Death in the air skips the fall and goes straight to kDown, with a guard of 255. Kind 9 picks
// motion 27 and kind 0 motion 19.
TEST_F(SuzHits, BeatenInTheAirItFallsIntoTheDownStateUntouchable) {
  for (uint8_t kind : {uint8_t(0), uint8_t(9)}) {
    CTBossSuz& s = Make();
    s.state = CTBossSuz::kCircle;
    s.status->hp = 0;
    Strike(kind);
    s.OnHit();
    EXPECT_EQ(s.state, CTBossSuz::kDown);
    EXPECT_EQ(s.m_nHitGuard, 255);
    EXPECT_EQ(s.motion->GetMotion(), kind == 9 ? 27u : 19u);
    // Where it was hit: no flight step runs while it dies.
    const VtgVector at = s.position;
    // A speed of 10 is set on purpose: if StateDown ran a flight step, twenty frames of it would
    // carry the bird far from the stored point.
    s.m_fMoveSpeed = 10;
    for (int i = 0; i < 20; ++i) s.StateDown();
    EXPECT_FLOAT_EQ(s.position.x, at.x);
    EXPECT_FLOAT_EQ(s.position.y, at.y);
  }
}

// The motion is the same 27 that a deadly blow of kind 9 plays, so only the state tells a flinch
// from a death.
TEST_F(SuzHits, ALiveHitInTheAirOnlyFlinches) {
  CTBossSuz& s = Make();
  s.state = CTBossSuz::kCircle;
  s.status->hp = 40;
  Strike(9);
  s.OnHit();
  EXPECT_EQ(s.state, CTBossSuz::kCircle);
  EXPECT_EQ(s.motion->GetMotion(), 27u);
}

// ---- States ----

using SuzStates = SuzTest;

TEST_F(SuzStates, TheStompRunCallsOnceThenRunsStraightForUpTo120Frames) {
  CTBossSuz& s = Make();
  s.state = CTBossSuz::kStompRun;
  s.m_nStep = 0;
  s.m_fTimer = 0;
  s.m_fMoveSpeed = 0;
  field.sound.played.clear();
  PlaceAt(90);
  const float heading = s.m_aHeading[CTBossSuz::kHistory - 1];
  for (int f = 1; f <= 120; ++f) {
    // Doubling the distance would tempt any steering to react, yet 180 is still inside the limit
    // of 200 that ends a pass. The unchanged heading after the loop is therefore down to the
    // straight run.
    if (f == 2) PlaceAt(180);  // farther off, yet still the straight pass
    s.StateStompRun();
    field.world.Tick();
    ASSERT_EQ(s.state, CTBossSuz::kStompRun) << f;
  }
  EXPECT_EQ(field.sound.Count(142), 1);
  EXPECT_FLOAT_EQ(s.m_aHeading[CTBossSuz::kHistory - 1], heading);
  EXPECT_FLOAT_EQ(s.m_fCircleOffset, kPi);
  // The timer lets 120 calls through; the 121st is the one that hands over to circling.
  s.StateStompRun();
  EXPECT_EQ(s.state, CTBossSuz::kCircle);
  // A pass whose target gets past 200 ends at once.
  s.state = CTBossSuz::kStompRun;
  // With the timer back at 0, running out of time cannot explain the change to circling, which
  // leaves the distance of 210.
  s.m_fTimer = 0;
  PlaceAt(210);
  s.StateStompRun();
  EXPECT_EQ(s.state, CTBossSuz::kCircle);
}

TEST_F(SuzStates, SwoopsBeatTheirWingsAt45Between120And160) {
  for (uint32_t st : {CTBossSuz::kSwoopA, CTBossSuz::kSwoopB}) {
    for (float d : {140.0f, 170.0f}) {
      CTBossSuz& s = Make();
      s.state = st;
      s.m_nStep = 0;
      s.m_fMoveSpeed = 8;
      for (int f = 0; f < 3; ++f) {
        // The swoop moves the bird on each call, so it is put back every frame. Otherwise it would
        // drift, and the last frame might be measured in the other band.
        PlaceAt(d);
        s.SetScale(0.1f, 0.1f, 0.1f);
        (s.*(st == CTBossSuz::kSwoopA ? &CTBossSuz::StateSwoopA : &CTBossSuz::StateSwoopB))();
      }
      EXPECT_EQ(s.motion->GetMotion(), 26u);
      if (d < 160)
        EXPECT_NEAR(s.motion->GetSpeed(), 4.5f, 1e-4f) << st;
      else
        EXPECT_NEAR(s.motion->GetSpeed(), 1.0f, 1e-4f) << st;
      EXPECT_EQ(s.m_bRear, 1);
    }
  }
}

// StateSwoopA is called for both swoops, so the follow-up must be picked from the state and not
// from the function: kSwoopA leads to the fireballs, kSwoopB to the screech. The lowest point of
// the dive differs too, -240 against -235.
TEST_F(SuzStates, ASwoopDivesOnceThenTakesItsFollowUp) {
  struct Case {
    uint32_t state, next;
    float diveEnd;
    uint32_t motion;
  };
  const Case cases[] = {{CTBossSuz::kSwoopA, CTBossSuz::kFireballs, -240, 2},
                        {CTBossSuz::kSwoopB, CTBossSuz::kScreech, -235, 7}};
  for (const Case& c : cases) {
    CTBossSuz& s = Make();
    s.state = c.state;
    s.m_nStep = 0;
    s.m_fMoveSpeed = 2.0f;
    PlaceAt(100);
    s.StateSwoopA();  // 2 -> 1.2
    s.StateSwoopA();  // 1.2 -> 0.4
    EXPECT_EQ(s.m_bDive, 0);
    // The point is taken just before the third call, because the dive starts from where the bird
    // is then and not from where the swoop began.
    const VtgVector start = s.position;
    s.StateSwoopA();  // below 0.5: the dive, and the speed is spent
    EXPECT_EQ(s.m_bDive, 1);
    EXPECT_FLOAT_EQ(s.m_vDiveStart.x, start.x);
    EXPECT_FLOAT_EQ(s.m_vDiveEnd.y, c.diveEnd);
    EXPECT_EQ(s.state, c.next);
    EXPECT_EQ(s.motion->GetMotion(), c.motion);
    EXPECT_EQ(s.m_nStep, 0);
    EXPECT_EQ(s.m_bRear, 0);
    if (c.next == CTBossSuz::kScreech) {
      EXPECT_FLOAT_EQ(s.m_aTargetColour[0], 0.0f);
    }
    // A second slow frame in the same swoop keeps the first dive's points.
    s.state = c.state;
    // 0.3 is already under the 0.5 that starts a dive, and the bird is shifted by 50 so that a
    // second dive would record a different start. m_bDive, still set, is what prevents it.
    s.m_fMoveSpeed = 0.3f;
    s.position.x += 50;
    s.StateSwoopA();
    EXPECT_FLOAT_EQ(s.m_vDiveStart.x, start.x);
  }
}

TEST_F(SuzStates, ASwoopThatNeverClosesReturnsToCirclingAfter300Frames) {
  for (uint32_t st : {CTBossSuz::kSwoopA, CTBossSuz::kSwoopB}) {
    CTBossSuz& s = Make();
    s.state = st;
    s.m_nStep = 0;
    s.m_fTimer = 0;
    s.m_fMoveSpeed = 10;
    for (int f = 1; f <= 300; ++f) {
      // Holding the target at 300 on each frame keeps the swoop from closing in, so only its timer
      // can end it. It allows 300 calls and gives up on the 301st.
      PlaceAt(300);
      s.StateSwoopA();
      ASSERT_EQ(s.state, st) << f;
    }
    PlaceAt(300);
    s.StateSwoopA();
    EXPECT_EQ(s.state, CTBossSuz::kCircle);
    EXPECT_EQ(s.m_bRear + s.m_bDive, 0);
  }
}

TEST_F(SuzStates, TheScreechPlaysThreeTimesThenTheBirdFliesOff) {
  CTBossSuz& s = Make();
  field.sound.played.clear();
  PlaceAt(150);
  s.state = CTBossSuz::kSwoopB;
  // With no speed left, the single call below dives and enters the screech at once, which saves
  // flying the whole swoop.
  s.m_fMoveSpeed = 0;
  s.m_nStep = 1;
  s.StateSwoopB();  // the first screech starts here
  ASSERT_EQ(s.state, CTBossSuz::kScreech);
  ASSERT_EQ(s.motion->GetMotion(), 7u);
  int screeches = 1;
  for (int f = 0; f < 2000 && s.state == CTBossSuz::kScreech; ++f) {
    const uint32_t before = s.motion->GetMotion();
    // Only the screech motion, 7, is ended by hand. Motion 26, played between two screeches, is
    // left to the state's own timing.
    if (before == 7) EndMotion();
    s.StateScreech();
    // A new screech is counted on the change from 26 to 7. Counting each frame of motion 7 would
    // count one screech many times.
    if (s.state == CTBossSuz::kScreech && s.motion->GetMotion() == 7 && before == 26) ++screeches;
    // The mark set by EndMotion is taken off after the step, or the motion that follows would look
    // finished as soon as it began.
    s.motion->channels[s.motion->current].flags &= uint16_t(~kMotionEnded);
    field.world.Tick();
  }
  EXPECT_EQ(screeches, 3);
  EXPECT_EQ(field.sound.Count(153), 2);
  EXPECT_EQ(s.state, CTBossSuz::kFlyAwayCircle);
  EXPECT_FLOAT_EQ(s.m_aTargetColour[0], 1.0f);
  EXPECT_NE(KindHits::S(s.m_pHitObj)->flags & 0x800u, 0u);
}

// Up is negative y, so two above ground at -230 is -232. When the ground query finds nothing, the
// floor at -215 stops the bird instead, and a missing map cannot let it fall for good.
TEST_F(SuzStates, TheFallEndsTwoAboveTheGroundOrAtTheArenaFloor) {
  struct Case {
    bool ground;
    float groundY, end;
  };
  const Case cases[] = {{true, -230, -232}, {false, 0, -215}};
  for (const Case& c : cases) {
    CTBossSuz& s = Make();
    world.ground = c.ground;
    world.groundY = c.groundY;
    s.state = CTBossSuz::kFall;
    s.m_fVerticalSpeed = 0;
    PlaceAt(0, -320);
    int f = 0;
    while (s.state == CTBossSuz::kFall && f++ < 500) s.StateFall();
    EXPECT_EQ(s.state, CTBossSuz::kLevelOut);
    EXPECT_FLOAT_EQ(s.position.y, c.end);
    EXPECT_EQ(world.groundMask, 0x74f04000u);
    EXPECT_EQ(s.m_nHitGuard, 2);
  }
}

// Each step waits for the end of its motion, except the walk, which waits for the down timer. The
// test sets that to 0 instead of running its 480 frames.
TEST_F(SuzStates, AfterLandingItWalksUntilTheDownTimerEndsThenTakesOff) {
  CTBossSuz& s = Make();
  s.state = CTBossSuz::kLevelOut;
  EndMotion();
  s.StateLevelOut();
  EXPECT_EQ(s.state, CTBossSuz::kGrounded);
  EXPECT_EQ(s.m_nDownTimer, 480u);
  EndMotion();
  s.StateGrounded();
  EXPECT_EQ(s.state, CTBossSuz::kWalk);
  EXPECT_EQ(s.m_bWalk, 1);
  s.m_nDownTimer = 0;
  s.StateWalk();
  EXPECT_EQ(s.state, CTBossSuz::kTakeOff);
  EXPECT_EQ(s.m_bWalk, 0);
  EXPECT_EQ(s.m_bRootHeight, 1);
  // Take-off must clear this flag. It blocks a second knock-down within one landing, and if it
  // stayed set the bird could not be knocked down on its next one.
  s.m_bDowned = 1;
  EndMotion();
  s.StateTakeOff();
  EXPECT_EQ(s.state, CTBossSuz::kClimb);
  EXPECT_EQ(s.m_bDowned, 0);
}

TEST_F(SuzStates, TheFightStartsOnFlag453After121Frames) {
  CTBossSuz& s = Make();
  ASSERT_EQ(s.state, CTBossSuz::kAwaitFight);
  // The wait must not count before the flag is set. If these 50 frames counted, the fight would
  // begin 50 frames too early below.
  for (int f = 0; f < 50; ++f) s.StateAwaitFight();
  EXPECT_EQ(s.m_nStep, 0);
  SetEventFlagTo(453, true);
  for (int f = 1; f <= 120; ++f) s.StateAwaitFight();
  EXPECT_EQ(s.state, CTBossSuz::kAwaitFight);
  s.StateAwaitFight();
  EXPECT_EQ(s.state, CTBossSuz::kFlyAwayCircle);
  ASSERT_NE(s.m_pShadow.Get(), nullptr);
  EXPECT_NE(s.m_pShadow.Get()->m_nFlags & PF_VISIBLE, 0u);
}

TEST_F(SuzStates, SetUpShowsTheBodyHalfSeeThroughAndHidesTheFireMaterial) {
  auto* model = static_cast<VtgModelFile*>(CMPackage::FindData(pack->package.get(), "suz_00.vtr"));
  ASSERT_NE(model, nullptr);
  const VtgChunk* root = &model->root;
  struct Want {
    const char* material;
    uint32_t layers;
    float alpha;
  };
  const Want wants[] = {{"Material0001", 2, 0.6f}, {"Material0002", 1, 0.0f}};
  // The counter lies at a byte offset inside the material's raw data, so it is copied out with
  // memcpy and not read through a cast pointer.
  auto counter = [&](const char* name) {
    uint16_t c;
    std::memcpy(&c, VtgChunk__GetData(VtgModel__FindMaterial(root, name)) + kVtgMaterialCounter, 2);
    return c;
  };
  Make(false);
  // Poisoned first, so only the set-up state's writes can pass.
  uint16_t before[2];
  for (int i = 0; i < 2; ++i) {
    VtgChunk* m = VtgModel__FindMaterial(root, wants[i].material);
    const float poison = 0.25f;
    for (uint32_t j = 0; j < VtgMaterial__GetLayerCount(m); ++j)
      std::memcpy(VtgChunk__GetData(VtgMaterial__GetLayer(m, j)) + kVtgLayerAlpha, &poison, 4);
    // It is read after the poisoning, which writes the bytes directly, so a difference later on
    // comes from the update.
    before[i] = counter(wants[i].material);
  }
  suz->Update();
  ASSERT_EQ(suz->state, CTBossSuz::kAwaitFight);
  for (int i = 0; i < 2; ++i) {
    const Want& w = wants[i];
    VtgChunk* m = VtgModel__FindMaterial(root, w.material);
    ASSERT_EQ(VtgMaterial__GetLayerCount(m), w.layers) << w.material;
    for (uint32_t j = 0; j < w.layers; ++j) {
      float a;
      std::memcpy(&a, VtgChunk__GetData(VtgMaterial__GetLayer(m, j)) + kVtgLayerAlpha, 4);
      EXPECT_FLOAT_EQ(a, w.alpha) << w.material << " layer " << j;
    }
    // Changed materials are seen by the renderer.
    EXPECT_NE(counter(w.material), before[i]) << w.material;
  }
}

// ---- Per-frame extras ----

using SuzExtras = SuzTest;

// Each frame multiplies the colour by 0.93 on its way to 0, until its distance from the target is
// 0.09 or less. From 1 that takes 41 steps, ending near 0.051: the three channels together are
// then 0.088 away, and one step earlier 0.095. Entry 5 becomes 4, 5 and 10.
TEST_F(SuzExtras, TheFireTableIsRewrittenOnlyWhileTheColourStillMoves) {
  CTBossSuz& s = Make();
  ASSERT_NE(s.m_pFirePicture, nullptr);
  const uint32_t writesAtRest = s.m_nClutWrites;
  for (int f = 0; f < 20; ++f) s.UpdateExtras();
  EXPECT_EQ(s.m_nClutWrites, writesAtRest);  // already at its target
  s.m_aTargetColour[0] = s.m_aTargetColour[1] = s.m_aTargetColour[2] = s.m_aTargetColour[3] = 0;
  for (int f = 0; f < 100; ++f) s.UpdateExtras();
  const uint32_t writes = s.m_nClutWrites;
  EXPECT_GT(writes, writesAtRest + 30);
  for (int f = 0; f < 100; ++f) s.UpdateExtras();
  EXPECT_EQ(s.m_nClutWrites, writes);
  const float c = s.m_aFireColour[1];
  EXPECT_LE(std::sqrt(3.0f) * c, 0.09f + 1e-6f);
  EXPECT_GT(std::sqrt(3.0f) * c / 0.93f, 0.09f);
  // Entry 5 was (80, 100, 200, 255): each byte times the colour, truncated.
  const uint32_t e = CMPictureList::GetClutEntry(s.m_pFirePicture, 5);
  EXPECT_EQ(e & 0xFF, uint32_t(80 * c));
  EXPECT_EQ((e >> 8) & 0xFF, uint32_t(100 * c));
  EXPECT_EQ((e >> 16) & 0xFF, uint32_t(200 * c));
}

// The positions are kept in a static because the behaviour put in below captures nothing and needs
// somewhere to store them. They outlast each request, so the test clears them before the next.
std::vector<VtgVector>& Sparks() {
  static std::vector<VtgVector> at;
  return at;
}

TEST_F(SuzExtras, SparkRequestOneIsTheRightHandAndTwoTheLeft) {
  CTBossSuz& s = Make();
  ParticleBehaviour old = SwapParticleBehaviour(77, [](CTParticleBase& p) { Sparks().push_back(p.m_vPosition); });
  const VtgVector right = enemies::NodePoint(s, s.m_aHandNodes[0], 0, 0, 0);
  const VtgVector left = enemies::NodePoint(s, s.m_aHandNodes[1], 0, 0, 0);
  // If the hands lay at almost the same spot, swapping them would go unnoticed by the checks
  // below.
  ASSERT_GT(std::fabs(right.x - left.x) + std::fabs(right.z - left.z), 0.05f);
  for (uint8_t request : {uint8_t(1), uint8_t(2)}) {
    Sparks().clear();
    s.m_nSparkRequest = request;
    s.UpdateExtras();
    EXPECT_EQ(s.m_nSparkRequest, 0);
    // The spark reports its position only when the particle manager runs its behaviour, so
    // UpdateExtras alone would leave the list empty.
    CMParticleMng::Get()->Update();
    ASSERT_EQ(Sparks().size(), 1u) << int(request);
    const VtgVector hand = enemies::NodePoint(s, s.m_aHandNodes[request - 1], 0, 0, 0);
    EXPECT_NEAR(Sparks()[0].x, hand.x, 1e-3f) << int(request);
    EXPECT_NEAR(Sparks()[0].z, hand.z, 1e-3f) << int(request);
  }
  SwapParticleBehaviour(77, old);
}

// A strength of 1 means no shadow and 0.5 the full one. Each call returns the value for the
// current fade and then adds 0.002, so the 500th call still sees 0.998 and gives 0.501. While the
// shadow is not visible the fade stands still, as the first hundred calls show.
TEST_F(SuzExtras, TheShadowStaysOffUntilTheFirstTakeOffThenFadesInOver500Frames) {
  CTBossSuz& s = Make();
  ASSERT_NE(s.m_pShadow.Get(), nullptr);
  for (int f = 0; f < 100; ++f) EXPECT_FLOAT_EQ(s.AdvanceShadowStrength(), 1.0f);
  s.m_pShadow.Get()->m_nFlags |= PF_VISIBLE;
  float strength = 1;
  for (int f = 0; f < 500; ++f) strength = s.AdvanceShadowStrength();
  EXPECT_NEAR(strength, 0.5f + 0.5f * 0.002f, 1e-3f);  // 499 steps in
  EXPECT_NEAR(s.AdvanceShadowStrength(), 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(s.m_fShadowFade, 1.0f);
  s.alpha = 0;  // an invisible bird casts nothing
  EXPECT_FLOAT_EQ(s.AdvanceShadowStrength(), 1.0f);
}

// At -100 the bird is below the floor, since smaller y is higher, and one update lifts it to -215.
// The tail chain gets thirty more frames to settle before its own limit, 5 higher, is checked.
TEST_F(SuzExtras, TheBodyStaysAtOrAboveTheArenaFloorAndTheTailAboveMinus220) {
  CTBossSuz& s = Make();
  PlaceAt(0, -100);
  s.UpdateExtras();
  EXPECT_FLOAT_EQ(s.position.y, -215.0f);
  for (int f = 0; f < 30; ++f) s.UpdateExtras();
  for (int i = 0; i < s.m_cChain.count; ++i) EXPECT_LE(s.m_cChain.positions[i].y, -220.0f);
}

// ---- Life ----

using SuzLife = SuzTest;

TEST_F(SuzLife, TheBirdHooksTheFieldsDrawAndItsDestructorClearsHookAndPointer) {
  Make(false);
  EXPECT_EQ(enemies::GetBossSuz(), suz.get());
  EXPECT_EQ(proc.hook, &enemies::DrawSuzShadowHook);
  EXPECT_FLOAT_EQ(suz->m_fVerticalSpeed, -8.0f);
  EXPECT_FLOAT_EQ(suz->m_fCamDistance, 138.0f);
  EXPECT_NE(suz->m_pShadowModel, nullptr);
  suz.reset();
  EXPECT_EQ(enemies::GetBossSuz(), nullptr);
  EXPECT_EQ(proc.hook, nullptr);
  // The field could still call the hook after the bird is gone, so the hook must look the bird up
  // and return when there is none.
  enemies::DrawSuzShadowHook(nullptr);  // with no bird: nothing
}

class SuzMissing : public SuzTest {
 protected:
  void SetUp() override { Build(false, false, 0.5f); }
};

TEST_F(SuzMissing, WithoutShadowModelOrFirePictureThoseFeaturesAreOffAndSaySo) {
  std::vector<std::string> log;
  enemies::SetEnemyLogSink([&](const char* t) { log.push_back(t); });
  CTBossSuz& s = Make();
  // The sink holds a reference to the local log, so it is removed before that goes out of scope.
  // Making the bird is enough to collect both messages.
  enemies::SetEnemyLogSink(nullptr);
  EXPECT_EQ(s.m_pShadowModel, nullptr);
  EXPECT_EQ(s.m_pFirePicture, nullptr);
  bool shadow = false, fire = false;
  for (const std::string& l : log) {
    shadow |= l.find("suz_shadow.vtr") != std::string::npos;
    fire |= l.find("suz_hane_fire") != std::string::npos;
  }
  EXPECT_TRUE(shadow);
  EXPECT_TRUE(fire);
  s.m_aTargetColour[0] = 0;
  for (int f = 0; f < 50; ++f) s.UpdateExtras();
  EXPECT_EQ(s.m_nClutWrites, 0u);
  EXPECT_LT(s.m_aFireColour[0], 0.5f);  // the colour still fades; nothing is written
}

// The kind is the first byte of the parameters, and the 7 further on must come out as the defeat
// flag. The kinds are registered globally, so they are reset before and after to keep other tests
// unaffected.
TEST_F(SuzLife, TheFactoryMakesKind0x5BAsTheBirdAndHandsItToTheField) {
  enemies::ResetEnemyKinds();
  enemies::RegisterBossSuz();
  uint8_t params[enemies::kSpawnParamsSize] = {0x5B, 0, 7, 0, 0, 0, 0, 0, 200, 0, 44, 1, 0, 0, 0, 0};
  CTObj* made = enemies::CreateEnemy(nullptr, enemies::SpawnParams{params}, {-28, -300, 400, 0}, false, false);
  auto* bird = dynamic_cast<CTBossSuz*>(made);
  ASSERT_NE(bird, nullptr);
  ASSERT_EQ(field.world.base.adopted.size(), 1u);
  EXPECT_EQ(field.world.base.adopted[0], made);
  EXPECT_FLOAT_EQ(bird->scale.x, 0.1f);
  EXPECT_EQ(bird->m_nDefeatFlag, 7);
  EXPECT_NE(bird->motion, nullptr);
  EXPECT_EQ(enemies::GetBossSuz(), bird);
  // The field double only notes what it is given, so the test deletes the bird itself. That also
  // has to clear the global pointer to it.
  delete made;
  EXPECT_EQ(enemies::GetBossSuz(), nullptr);
  enemies::ResetEnemyKinds();
}

// This is a global because the exit hook below captures nothing. -1 stands for no exit asked for.
int g_exitStatus = -1;

TEST_F(SuzLife, AModelWithoutTheFireMaterialEndsTheRunWithStatus1) {
  writers::ModelDesc d = SuzModelDesc(false);
  Pack bare({{writers::kPackModel, "suz_00.vtr", writers::WriteModel(d), {}}});
  auto* model = static_cast<VtgModelFile*>(CMPackage::FindData(bare.package.get(), "suz_00.vtr"));
  ASSERT_NE(model, nullptr);
  g_exitStatus = -1;
  // The hook records the status instead of ending the test program, so the constructor carries on
  // and a bird still comes out of it.
  hostexit::SetExitGameHook([](int status) { g_exitStatus = status; });
  suz = std::make_unique<CTBossSuz>(model, bare.package.get(), nullptr, nullptr, 0);
  hostexit::SetExitGameHook(nullptr);
  EXPECT_EQ(g_exitStatus, 1);
  // The bird was built on the model inside the local pack, so it is destroyed here, before the
  // pack goes out of scope.
  suz.reset();
}

}  // namespace
}  // namespace suz_test
