// The spell frame and the fire spell: the timeline a cast plays, frame by
// frame, as the manager's trace records it.
#include <cstdio>
#include <map>

#include "effects/CMEffectScript.h"
#include "particles/CTEffectEmitter.h"
#include "effects/spells/CTEffectMagicFire.h"
#include "tests/effects/SpellFixture.h"

namespace {

using stest::Spells;

TEST_F(Spells, FireLevel0BurstsOn72HitsOn75AndEndsOn90) {
  Cast(34);
  // The start pieces are counted by kind because the trace cannot show them: the loop below wants
  // every "create" line on frame 72.
  EXPECT_EQ(CountKind(156), 1);
  EXPECT_EQ(CountKind(167), 1);
  // Frame -1 stands for what happens inside the cast itself, before the first Run. The pause taken
  // there is held until the spell ends.
  EXPECT_TRUE(HasLine(-1, "pause"));
  EXPECT_EQ(mng->GetPause(), 2);
  Run(100);
  // Nothing between the start pieces and the burst.
  for (const auto& [f, line] : LinesStarting("create")) EXPECT_EQ(f, 72) << line;
  EXPECT_TRUE(HasLine(72, "create 159"));
  EXPECT_TRUE(HasLine(72, "create 162"));
  EXPECT_EQ(Frames("notify"), std::vector<int>{75});
  EXPECT_TRUE(HasLine(75, HitNotifyLine(0)));
  EXPECT_EQ(endFrame, 90);
  EXPECT_EQ(mng->GetPause(), 0);
  EXPECT_TRUE(Frames("tint").empty());  // level 0 never tints
}

TEST_F(Spells, FireLevelsCreateTheirPiecesOnTheirFrames) {
  // A phase changes on one frame and acts on the next.
  struct Case {
    int32_t kind;
    // The whole list is compared, so a piece that is extra, missing, late or out of order fails
    // the case.
    std::vector<std::pair<int, std::string>> creates;
    int notify, end;
  };
  const Case cases[] = {
      {35, {{76, "create 173"}, {76, "create 159"}, {76, "create 170"}, {80, "create 161"}}, 76, 120},
      {36,
       {{91, "create 159"},
        {91, "create 173"},
        {91, "create 163"},
        {92, "create 171"},
        {95, "create 162"},
        {125, "create 172"}},
       95,
       150},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each cast needs an empty trace and a new manager, or the creates of the level before would
    // be counted again.
    Restart();
    Cast(c.kind);
    Run(160);
    EXPECT_EQ(LinesStarting("create"), c.creates);
    EXPECT_EQ(Frames("notify"), std::vector<int>{c.notify});
    EXPECT_EQ(endFrame, c.end);
  }
}

// Both levels start from one step; each frame level 1 adds one more and level 2 adds two. The
// first writes are therefore 2 and 3 steps, and the thirtieth 31 and 61.
TEST_F(Spells, FireLevel2TintsTwiceTheLevel1StepForThirtyFrames) {
  const float step[3] = {0.015881f, 6.535e-5f, 0.0045098f};
  std::map<int32_t, std::vector<std::array<float, 4>>> tints;
  for (int32_t kind : {35, 36}) {
    Restart();
    Cast(kind);
    Run(40);
    tints[kind] = tintWrites;
  }
  // Forty frames were run but only thirty tints written, so the writing stops by itself.
  ASSERT_EQ(tints[35].size(), 30u);
  ASSERT_EQ(tints[36].size(), 30u);
  for (size_t f = 0; f < 30; ++f) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_NEAR(tints[35][f][size_t(c)], step[c] * float(f + 2), 1e-6f);
      EXPECT_NEAR(tints[36][f][size_t(c)], step[c] * float(2 * f + 3), 1e-6f);
    }
    EXPECT_EQ(tints[36][f][3], 1.0f);
  }
}

TEST_F(Spells, WithoutAFieldTheSpellStillPlaysAndEnds) {
  // Takes away the field that the fixture's set-up installed. The cast must still end on frame
  // 150, as it does with a field.
  SetFieldProc(nullptr);
  Cast(36);
  Run(160);
  EXPECT_TRUE(tintWrites.empty());
  EXPECT_TRUE(Frames("filter").empty());
  EXPECT_EQ(endFrame, 150);
}

TEST_F(Spells, ADeletedFireSpellStopsOneEffectOfEachOfItsKinds) {
  static const int32_t kinds[] = {156, 157, 158, 167, 168, 169, 164, 163, 159, 161, 162, 172, 173, 170, 171};
  Cast(34);
  const VtgVector at{0, 0, 0, 1};
  for (int32_t k : kinds)
    for (int i = 0; i < 2; ++i) mng->CreateEffectAt(k, at);
  // The counts are measured, not assumed to be 2: the cast adds its own 156 and 167, so those two
  // start at 3 and must drop to 2.
  std::map<int32_t, int> before;
  for (int32_t k : kinds) before[k] = CountKind(k);
  mng->StopSpellEffects();
  Run(2);
  EXPECT_EQ(CountKind(34), 0);
  for (int32_t k : kinds) EXPECT_EQ(CountKind(k), before[k] - 1) << k;
}

TEST_F(Spells, PiecesFollowingADeletedSpellKeepTheirLastPlace) {
  std::vector<writers::EffectScriptEntry> records;
  for (uint16_t kind : {156, 167}) {
    writers::EffectScriptEntry r = Record(kind);
    r.record.header.flags = 0x200000 | kEmitterFollow;  // emitter and particles follow the point
    r.record.header.rate = 1.0f;
    // A lifetime of 400 keeps the particles alive through the sixteen frames run here, so their
    // follow pointers can be examined.
    r.record.header.particleLifetime = 400;
    records.push_back(r);
  }
  DestroyEffectMngImp();
  Start(records);
  // Restart() would start the manager again without these records, so only the second half of the
  // set-up is used.
  Restart2();
  CTEffect* fire = Cast(34);
  Run(5);
  // Taken while the spell exists; afterwards the address serves only for comparison and is not
  // read through.
  const auto* begin = reinterpret_cast<const uint8_t*>(fire);
  mng->StopSpellEffects();
  Run(1);
  ASSERT_EQ(spell, nullptr);
  int checked = 0;
  for (size_t i = 0; CTEffect* e = mng->EffectAt(i); ++i) {
    CTEffectEmitter* em = e->GetEmitter();
    if (!em || (e->GetKind() != 156 && e->GetKind() != 167)) continue;
    ASSERT_NE(em->m_pFollow, nullptr);
    const auto* at = reinterpret_cast<const uint8_t*>(em->m_pFollow);
    // The followed point must lie outside the memory the spell occupied, and the x of 10 below
    // shows that it still holds the caster's place.
    EXPECT_FALSE(at >= begin && at < begin + sizeof(CTEffectMagicFire)) << e->GetKind();
    EXPECT_FLOAT_EQ(em->m_pFollow->x, 10.0f);
    for (size_t k = 0; k < em->ParticleCount(); ++k) {
      const auto* follow = reinterpret_cast<const uint8_t*>(em->ParticleAt(k)->m_pEmitFollow);
      EXPECT_FALSE(follow >= begin && follow < begin + sizeof(CTEffectMagicFire));
    }
    ++checked;
  }
  // Makes sure that both pieces were found; otherwise the loop could pass without checking
  // anything.
  EXPECT_EQ(checked, 2);
  Run(10);  // under the address checker: nothing reads the spell's memory
}

}  // namespace
