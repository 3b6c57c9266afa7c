// The emitter's command program as its particles run it: timing, loops, the
// commands that never finish, the emitter-wide colour cycle, sounds, strikes
// and colour clamping.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

#include "EmitterFixture.h"

namespace {

using etest::Emitters;
using writers::EmitterKeyData;

using Sequencer = Emitters;

// Data for the move key 57: one unit along x per frame, with the duration in half frames. A
// particle that starts at x = 0 therefore shows in its x how many times the move has run.
EmitterKeyData MoveX(uint16_t halfFrames) { return EmitterKeyData{}.Floats(0, {1, 0, 0, 0}).U16(16, halfFrames); }

// The emitter's particles, spawned at once, then stepped.
void Spawn(CTEffectEmitter& e, int n) {
  // Calls EmitOne directly, so the emitter's rate and its own Update play no part. A failed ASSERT
  // leaves only this helper, not the test that called it.
  for (int i = 0; i < n; ++i) ASSERT_TRUE(e.EmitOne());
}

// The key's half frames become 1, 1, 2 and 5 runs. Stepping on to frame 20 also shows that a
// finished move neither runs again nor undoes its result.
TEST_F(Sequencer, ACommandOfDurationDRunsDTimes) {
  struct Case {
    uint16_t key;
    int frames;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{4, 2}, Case{10, 5}}) {
    std::unique_ptr<CTEffectEmitter> e(Point());
    Key(*e, 57, MoveX(c.key));
    Spawn(*e, 1);
    CTParticle* p = e->ParticleAt(0);
    for (int f = 1; f <= 20; ++f) {
      mng->Update();
      EXPECT_FLOAT_EQ(p->m_vPosition.x, float(std::min(f, c.frames))) << "key " << c.key << " frame " << f;
    }
  }
}

// The last frame of a command is also the first of the next one. SetRise and Nop therefore cost no
// frame, a wait of D frames delays the move by D - 1, and a one-frame wait delays nothing. Tracks
// run in the same frame and add up: two moves give 2 in the first frame, then only the longer one
// goes on to 3.
TEST_F(Sequencer, AFinishedCommandHandsTheSameFrameToTheNext) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, EmitterKeyData>> keys;
    std::vector<float> x;  // after each frame
  };
  const Case cases[] = {
      {"instant first", {{61, {}}, {65, {}}, {57, MoveX(2)}}, {1, 1, 1}},
      {"one-frame wait first", {{80, EmitterKeyData{}.U16(0, 2)}, {57, MoveX(2)}}, {1, 1, 1}},
      {"two-frame wait first", {{80, EmitterKeyData{}.U16(0, 4)}, {57, MoveX(2)}}, {0, 1, 1}},
      {"two tracks side by side", {{57, MoveX(4)}, {84, {}}, {57, MoveX(2)}}, {2, 3, 3}},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CTEffectEmitter> e(Point());
    for (const auto& [tag, data] : c.keys) Key(*e, tag, data);
    Spawn(*e, 1);
    for (size_t f = 0; f < c.x.size(); ++f) {
      mng->Update();
      EXPECT_FLOAT_EQ(e->ParticleAt(0)->m_vPosition.x, c.x[f]) << c.what << " frame " << f;
    }
  }
}

// The loop count uses only its low 8 bits, so 256 + 2 runs the body twice, and a count of 0 still
// runs it once. The y move behind the loop end must happen exactly once, which shows that the
// program goes on after the last pass.
TEST_F(Sequencer, LoopsRunTheirBodyCountTimesAndAtLeastOnce) {
  struct Case {
    uint16_t count;
    float moves;
  };
  for (const Case c : {Case{0, 1}, Case{1, 1}, Case{3, 3}, Case{256 + 2, 2}}) {
    std::unique_ptr<CTEffectEmitter> e(Point());
    Key(*e, 82, EmitterKeyData{}.U16(0, c.count));
    Key(*e, 57, MoveX(2));
    Key(*e, 83);
    Key(*e, 57, EmitterKeyData{}.Floats(0, {0, 10, 0, 0}).U16(16, 2));
    Spawn(*e, 1);
    for (int f = 0; f < 20; ++f) mng->Update();
    EXPECT_FLOAT_EQ(e->ParticleAt(0)->m_vPosition.x, c.moves) << c.count;
    EXPECT_FLOAT_EQ(e->ParticleAt(0)->m_vPosition.y, 10.0f) << c.count;
  }
  // A repeat goes back to its mark forever.
  std::unique_ptr<CTEffectEmitter> e(Point());
  // Stands before the mark, so the repeat must not reach it again: y stays at 100.
  Key(*e, 57, EmitterKeyData{}.Floats(0, {0, 100, 0, 0}).U16(16, 2));
  Key(*e, 85);
  Key(*e, 57, MoveX(2));
  Key(*e, 86);
  Spawn(*e, 1);
  for (int f = 0; f < 20; ++f) mng->Update();
  EXPECT_FLOAT_EQ(e->ParticleAt(0)->m_vPosition.y, 100.0f);
  // One pass per frame from the first frame on, in which the y move ran as well; 19 would mean
  // that the y move had used up a frame.
  EXPECT_FLOAT_EQ(e->ParticleAt(0)->m_vPosition.x, 20.0f);
}

// The kill behind the rate command tells whether it finished: with a count of 3 the particle is
// gone after 40 frames, with 0 it is still there. The count sits at byte 4 behind Spin's single
// float and at 16 behind the four floats of the others.
TEST_F(Sequencer, CountZeroRatesNeverFinish) {
  struct Case {
    uint16_t tag;
    int countAt;
  };
  for (const Case c : {Case{42, 4}, Case{54, 16}, Case{36, 16}, Case{68, 16}}) {
    for (uint16_t count : {0, 3}) {
      std::unique_ptr<CTEffectEmitter> e(Point());
      Key(*e, c.tag, EmitterKeyData{}.U16(c.countAt, count));
      Key(*e, 81);
      Spawn(*e, 1);
      for (int f = 0; f < 40; ++f) mng->Update();
      EXPECT_EQ(e->ParticleCount(), count ? 0u : 1u) << "tag " << c.tag << " count " << count;
    }
  }
}

// A first value below zero selects the cycle instead of a random colour. The position in the cycle
// belongs to the emitter, so nine particles take nine entries in a row and wrap after seven:
// particle 7 is red again.
TEST_F(Sequencer, RandomColourBelowZeroGivesConsecutiveColoursOfTheCycle) {
  std::unique_ptr<CTEffectEmitter> e(Point());
  Key(*e, 70, EmitterKeyData{}.Floats(0, {-1, 0}).U16(8, 0));
  Spawn(*e, 9);
  mng->Update();
  const float cycle[7][3] = {{1, 0, 0}, {1, 0.5f, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {0.5f, 0, 1}};
  for (int i = 0; i < 9; ++i) {
    const VtgVector& c = e->ParticleAt(size_t(i))->m_vColor;
    EXPECT_FLOAT_EQ(c.x, cycle[i % 7][0]) << i;
    EXPECT_FLOAT_EQ(c.y, cycle[i % 7][1]) << i;
    EXPECT_FLOAT_EQ(c.z, cycle[i % 7][2]) << i;
    EXPECT_FLOAT_EQ(c.w, 1.0f) << i;
  }
}

// Colours clamp below 2 and alpha at 1; a channel's own command moves only
// that channel.
TEST_F(Sequencer, ColourCommandsClampAndMoveTheirChannels) {
  struct Case {
    const char* what;
    std::vector<std::pair<uint16_t, EmitterKeyData>> keys;
    int frames;
    VtgVector colour;
  };
  // The shift is doubled to 1 per frame. Red and green would go from 1 to 2 and stop at 1.99, blue
  // falls to 0 and stays there for the other frames, and alpha is held at 1. In the second row the
  // alpha command must leave the light blue as it was.
  const Case cases[] = {
      {"clamped", {{68, EmitterKeyData{}.Floats(0, {0.5f, 0.5f, -0.5f, 0.5f}).U16(16, 5)}}, 5, {1.99f, 1.99f, 0, 1}},
      {"white to light blue in 2 frames, then alpha to 0 in 2",
       {{67, EmitterKeyData{}.Floats(0, {0.5f, 0.5f, 1, 1}).U16(16, 4)},
        {69, EmitterKeyData{}.F32(0, 0.0f).U16(4, 4).U16(6, 3)}},
       4,
       {0.5f, 0.5f, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<CTEffectEmitter> e(Point());
    for (const auto& [tag, data] : c.keys) Key(*e, tag, data);
    Spawn(*e, 1);
    for (int f = 0; f < c.frames; ++f) mng->Update();
    const VtgVector& colour = e->ParticleAt(0)->m_vColor;
    EXPECT_FLOAT_EQ(colour.x, c.colour.x);
    EXPECT_FLOAT_EQ(colour.y, c.colour.y);
    EXPECT_FLOAT_EQ(colour.z, c.colour.z);
    EXPECT_FLOAT_EQ(colour.w, c.colour.w);
  }
}

// 8 half frames are 4 frames, but 10 are run, so the angle must also stay put once the command is
// done. The byte at 8 turns the same angle the other way.
TEST_F(Sequencer, ABillboardTurnsByItsAngleOverItsDuration) {
  constexpr float kPi = std::numbers::pi_v<float>;
  for (uint8_t reverse : {0, 1}) {
    std::unique_ptr<CTEffectEmitter> e(Point());
    Key(*e, 40, EmitterKeyData{}.F32(0, 90).U16(4, 8).U8(8, reverse));
    Spawn(*e, 1);
    for (int f = 0; f < 10; ++f) mng->Update();
    EXPECT_NEAR(e->ParticleAt(0)->m_vRotation.x, reverse ? -kPi / 2 : kPi / 2, 1e-5f);
  }
}

TEST_F(Sequencer, ASoundIdRepeatedStartsOnceAndAFifthIsNotStarted) {
  {
    std::unique_ptr<CTEffectEmitter> e(Point());
    Key(*e, 91, EmitterKeyData{}.F32(0, 0.5f).U16(4, 5));
    Key(*e, 91, EmitterKeyData{}.F32(0, 0.5f).U16(4, 5));
    Key(*e, 92, EmitterKeyData{}.U16(4, 5));
    Spawn(*e, 1);
    mng->Update();
    // The second key 91 with id 5 starts nothing while the first still plays. The stop key names
    // the sound by id, and the sequencer passes on the handle that the recorder gave out, 1 for
    // the first sound.
    EXPECT_EQ(effects.calls, (std::vector<std::string>{"sound 5 0.5", "stopsound 1"}));
  }
  effects.calls.clear();
  {
    std::unique_ptr<CTEffectEmitter> e(Point());
    // With this flag a repeated id starts again, so both keys play. The enclosing block destroys
    // the emitter before the stops are counted.
    e->m_cHeader.flags |= EMF_CARRIER;
    Key(*e, 91, EmitterKeyData{}.F32(0, 1).U16(4, 5));
    Key(*e, 91, EmitterKeyData{}.F32(0, 1).U16(4, 5));
    Spawn(*e, 1);
    mng->Update();
    EXPECT_EQ(effects.Count("sound 5"), 2u);
  }
  // The emitter's end stops the sounds it kept.
  EXPECT_EQ(effects.Count("stopsound"), 2u);
  effects.calls.clear();
  ptest::Messages().clear();
  std::unique_ptr<CTEffectEmitter> e(Point());
  for (uint16_t id = 1; id <= 5; ++id) Key(*e, 91, EmitterKeyData{}.F32(0, 1).U16(4, id));
  // Two particles run the same five keys. The second repeats the four ids already kept and is
  // refused the fifth again, yet there are still 4 sounds and one message.
  Spawn(*e, 2);
  mng->Update();
  EXPECT_EQ(effects.Count("sound"), 4u);
  EXPECT_EQ(e->m_cSequencer.SoundCount(), 4);
  EXPECT_EQ(ptest::Messages().size(), 1u);
  EXPECT_EQ(e->LimitsBroken(), uint32_t(EML_SOUNDS));
}

// For kinds 0 to 5 the kind goes to the map attack as its power, with hit type 12 and half of the
// key's 4 as the radius. A hit is remembered by the emitter, not by the particle.
TEST_F(Sequencer, MapStrikesHitOncePerEmitter) {
  for (uint16_t kind = 0; kind <= 5; ++kind) {
    for (bool strikes : {true, false}) {
      strikeWorld.strikes = strikes;
      strikeWorld.attacks.clear();
      std::unique_ptr<CTEffectEmitter> e(Point());
      Key(*e, 96, EmitterKeyData{}.F32(0, 4).U16(4, 10).U16(6, kind));
      Key(*e, 81);
      Spawn(*e, 3);
      // Four frames are one less than the strike's 5. Without a hit, all 3 particles are still
      // striking at the end, which makes 3 * 4 = 12 attacks.
      for (int f = 0; f < 4; ++f) mng->Update();
      if (strikes) {
        // The first particle hits; the others finish at once, so all end.
        EXPECT_EQ(strikeWorld.attacks, (std::vector<std::string>{"2 " + std::to_string(kind) + " 12"})) << kind;
        EXPECT_EQ(e->ParticleCount(), 0u) << kind;
      } else {
        EXPECT_EQ(strikeWorld.attacks.size(), 12u) << kind;
        EXPECT_EQ(e->ParticleCount(), 3u) << kind;
      }
    }
  }
  // Without a field the command finishes at once, striking nothing.
  strikeWorld.field = false;
  strikeWorld.attacks.clear();
  std::unique_ptr<CTEffectEmitter> e(Point());
  Key(*e, 96, EmitterKeyData{}.F32(0, 4).U16(4, 10).U16(6, 1));
  Key(*e, 81);
  Spawn(*e, 1);
  // The manager steps 3D particles only with a field: the program is run by hand.
  CTParticle* p = e->ParticleAt(0);
  p->m_pSequencer->Update(p);
  EXPECT_TRUE(strikeWorld.attacks.empty());
  EXPECT_EQ(e->ParticleCount(), 0u);
  strikeWorld.field = true;
}

// At y = 20, past the limit of 19, the particle ends without an attack. At 19 it still strikes,
// and lives on when nothing is hit. At 0 a boss hit ends it. Both endings create effect 402 at the
// particle's x and z but at the fixed height 19.108.
TEST_F(Sequencer, TheWaterStrikeEndsBelowY19WithASplash) {
  struct Case {
    float y;
    int32_t bossHits;
    bool ends;
  };
  for (const Case c : {Case{20, 0, true}, Case{19, 0, false}, Case{0, 1, true}}) {
    effects.calls.clear();
    effects.bossHits = c.bossHits;
    std::unique_ptr<CTEffectEmitter> e(new CTEffectEmitter(128 | EMF_INTERVAL, {3, c.y, 4, 1}, {}, 1, 0, 0));
    // The strike lasts 50 frames, so a particle that is gone after the single update below was
    // ended by its height or a hit, not by time.
    Key(*e, 96, EmitterKeyData{}.F32(0, 2).U16(4, 100).U16(6, 42));
    Spawn(*e, 1);
    // Taken before the update, because the emitter no longer lists a particle that has ended. Its
    // flags are 0 from then on.
    CTParticle* p = e->ParticleAt(0);
    mng->Update();
    EXPECT_EQ(e->ParticleCount(), c.ends ? 0u : 1u) << c.y;
    EXPECT_EQ(effects.Count("create 402 3 19.108 4"), c.ends ? 1u : 0u) << c.y;
    EXPECT_EQ(effects.Count("boss 1 4"), c.y <= 19 ? 1u : 0u) << c.y;
    EXPECT_EQ(p->m_nFlags == 0, c.ends) << c.y;
  }
}

// Kind 10 reaches the boss with the same hit type 4 as kind 42, so the kind itself is not passed
// on. Both particles strike: here a hit by one does not spare the other its attack, as it does
// with map strikes.
TEST_F(Sequencer, OtherStrikeKindsAreTheBosssWithTheirHitType) {
  effects.bossHits = 1;
  std::unique_ptr<CTEffectEmitter> e(Point());
  Key(*e, 96, EmitterKeyData{}.F32(0, 2).U16(4, 100).U16(6, 10));
  Key(*e, 81);
  Spawn(*e, 2);
  mng->Update();
  EXPECT_EQ(effects.Count("boss 1 4"), 2u);
  EXPECT_EQ(e->ParticleCount(), 0u);
}

TEST_F(Sequencer, ChildEffectsTakeTheEmittersPointAndAttachReference) {
  const VtgVector attach{0, 0, 1, 0};
  std::unique_ptr<CTEffectEmitter> e(new CTEffectEmitter(128 | EMF_INTERVAL, {1, 2, 3, 1}, {}, 1, 0, 0));
  e->SetAttachNode(&attach);
  Key(*e, 90, EmitterKeyData{}.Floats(0, {10, 0, 0, 0}).U16(16, 55));
  Spawn(*e, 1);
  mng->Update();
  ASSERT_EQ(e->ChildCount(), 1u);
  // The effect is created at the emitter's own point. The key's offset of 10 does not show here,
  // since it goes to the child's emitter, and this child has none.
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"create 55 1 2 3"}));
  EXPECT_EQ(e->ChildAt(0)->m_pParentEmitter, e.get());
}

// The offset is added to the parent's position: 1 + 10, 2 + 0 and 3 - 1 give (11, 2, 2).
TEST_F(Sequencer, AChildsEmitterStartsAtTheParentPlusTheOffsetAndTakesLaterAttachNodes) {
  effects.withEmitters = true;
  std::unique_ptr<CTEffectEmitter> e(new CTEffectEmitter(128 | EMF_INTERVAL, {1, 2, 3, 1}, {}, 1, 0, 0));
  Key(*e, 90, EmitterKeyData{}.Floats(0, {10, 0, -1, 0}).U16(16, 55));
  Spawn(*e, 1);
  mng->Update();
  ASSERT_EQ(e->ChildCount(), 1u);
  const CTEffectEmitter* child = e->ChildAt(0)->m_pEmitter;
  ASSERT_NE(child, nullptr);
  EXPECT_FLOAT_EQ(child->m_cHeader.position.x, 11.0f);
  EXPECT_FLOAT_EQ(child->m_cHeader.position.y, 2.0f);
  EXPECT_FLOAT_EQ(child->m_cHeader.position.z, 2.0f);
  const VtgVector node{0, 1, 0, 0};
  // Set after the child was made, so the parent has to hand it on. The child holds the node's
  // address and not a copy, so the node must live as long as the child uses it.
  e->SetAttachNode(&node);
  EXPECT_EQ(child->m_pAttach, &node);
}

}  // namespace
