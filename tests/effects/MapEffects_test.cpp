// The map set-up: what each row of the map table makes and sounds, the
// area-bound rows, the distance pair, and the mushrooms placed at the nodes
// of a model that is gone again in the next update.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "effects/CTEffectKeyQuad.h"
#include "effects/CTScriptEffect.h"
#include "effects/scenery/CTEffectRaiun.h"
#include "particles/CTSpriteParticle.h"
#include "effects/scenery/MapEffects.h"
#include "graphics/CMPackage.h"
#include "tests/effects/EffectFixture.h"
#include "tests/effects/NodeModelPackage.h"

namespace etest2 {
namespace {

class MapEffects : public Effects {
 protected:
  // The create and sound lines of the map's set-up, and the pair it set.
  std::vector<std::string> Run(int32_t mapNo, int32_t area) {
    // A manager that is already up is kept, so a test can call Start and set a package before Run.
    // Effects from an earlier Run on the same manager stay as well; a test that counts effects
    // over several runs must destroy the manager in between.
    if (!mng) Start();
    WithWorld();
    lines.clear();
    // The filter drops other trace lines, so the expected lists hold only what was made and
    // sounded.
    mng->trace = [this](const std::string& t) {
      if (t.rfind("create", 0) == 0 || t.rfind("sound", 0) == 0) lines.push_back(t);
    };
    // Cleared just before the set-up, so Range sees this run's calls and none from starting the
    // manager.
    sound.calls.clear();
    mng->CreateMapEffects(mapNo, area);
    // The callback holds this fixture's pointer and would go on adding lines during later updates.
    mng->trace = nullptr;
    return lines;
  }
  // Joins the range calls in order with "; ", so a pair that was set twice shows up as two entries
  // and not just the final one.
  std::string Range() const {
    std::string r;
    for (const std::string& c : sound.calls)
      if (c.rfind("range", 0) == 0) r += (r.empty() ? "" : "; ") + c;
    return r;
  }
  std::vector<std::string> lines;
};

// Builds the line a positioned sound leaves in the trace. Coordinates are rounded to three
// decimals, as in "sound 214 2028.760 -125.690 291.800 1".
std::string Sound3D(int id, float x, float y, float z, int pair) {
  char b[96];
  std::snprintf(b, sizeof b, "sound %d %.3f %.3f %.3f %d", id, double(x), double(y), double(z), pair);
  return b;
}

TEST_F(MapEffects, AreaBoundRowsAndEmptyMaps) {
  // Maps 12 and 16 make their scenery in one area only; in another area they give an empty list
  // and the pair 500 500. Maps 79, 1000 and -1 lie outside the table's 0 to 78 and must end the
  // same way.
  const struct {
    int32_t map, area;
    std::vector<std::string> made;
    const char* range;
  } cases[] = {
      // The flags sound at their nodes (the origin: no map model here).
      {12, 9, {Sound3D(213, 0, 0, 0, 1), Sound3D(213, 0, 0, 0, 1), Sound3D(213, 0, 0, 0, 1), "create 68", Sound3D(214, 2028.76f, -125.69f, 291.8f, 1), Sound3D(214, 1704.27f, -125.69f, 327.17f, 1)},
       "range 1 150 100"},
      {12, 3, {}, "range 1 500 500"},
      {12, 0, {}, "range 1 500 500"},
      {16, 2, {"create 67", Sound3D(214, 31.98f, -20.56f, 264.21f, 1), Sound3D(216, 39.38f, -12.56f, -500.47f, 1),
               Sound3D(216, -250.38f, -12.56f, -400.47f, 1), Sound3D(216, 322.88f, 18.16f, -363.33f, 1),
               Sound3D(216, -433.94f, 18.16f, -105.46f, 1)},
       "range 1 500 50"},
      {16, 9, {}, "range 1 500 500"},
      {2, 0, {}, "range 1 500 500"},
      {13, 0, {}, "range 1 500 500"},
      {15, 0, {}, "range 1 500 500"},
      {79, 0, {}, "range 1 500 500"},
      {1000, 0, {}, "range 1 500 500"},
      {-1, 0, {}, "range 1 500 500"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.map, c.area), c.made) << "map " << c.map << " area " << c.area;
    EXPECT_EQ(Range(), c.range) << "map " << c.map << " area " << c.area;
    EXPECT_EQ(mng->GetMapNo(), c.map);
  }
}

TEST_F(MapEffects, SharedRowsMakeTheSameScenery) {
  const std::vector<std::string> nine = Run(9, 0);
  EXPECT_EQ(Run(75, 0), nine);
  std::vector<std::string> six = Run(6, 0);
  // Map 38 has map 6's waterfall, river and sounds without its fogs.
  six.erase(six.begin(), six.begin() + 3);
  EXPECT_EQ(Run(38, 0), six);
  // The two runs may be evaluated in either order, which is harmless: each clears the lines first
  // and returns its own copy.
  EXPECT_EQ(Run(70, 0), Run(20, 0));
  EXPECT_EQ(Run(77, 0), Run(61, 0));
}

TEST_F(MapEffects, SoundPairsFollowTheTable) {
  // Map 5's last three sounds use distance pair 0, map 18's first is plain.
  const std::vector<std::string> five = Run(5, 0);
  // Stops the test here if lines are lacking, as the indexing below would read past the end.
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(five[1], Sound3D(220, -100.88f, -149.4f, 150.21f, 1));
  EXPECT_EQ(five[2], Sound3D(214, -889.38f, -90.81f, 72.3f, 0));
  EXPECT_EQ(Run(18, 0)[1], "sound 217 volume 0.100");
}

// Rebuilds the expected lines from the table itself. A Map row opens a block with its map number,
// area and distance pair, and the step rows up to the next Map row belong to it.
TEST_F(MapEffects, EveryRowRunsAsItsTableSourceSays) {
  uint32_t count = 0;
  const MapStepRow* rows = GetMapStepRows(&count);
  std::vector<int32_t> maps;
  // The header has no increment: the head is consumed in the body and the inner loop stops on the
  // next head.
  for (uint32_t i = 0; i < count;) {
    const MapStepRow& head = rows[i++];
    ASSERT_EQ(head.step, MapStep::Map);
    maps.push_back(head.a);
    std::vector<std::string> want;
    for (; i < count && rows[i].step != MapStep::Map; ++i) {
      const MapStepRow& r = rows[i];
      switch (r.step) {
        case MapStep::River: want.push_back("create 67"); break;
        case MapStep::WaterFall: want.push_back("create 66"); break;
        case MapStep::Sea:
        case MapStep::SeaAt: want.push_back("create 69"); break;
        case MapStep::Beach: want.push_back("create 238"); break;
        case MapStep::Flag:
          // These sounds come before the create line, because they are traced while the flag is
          // still being made.
          if (r.a == 12) want.insert(want.end(), 3, Sound3D(213, 0, 0, 0, 1));
          want.push_back("create 68");
          break;
        case MapStep::Gas: want.push_back("create " + std::to_string(r.a)); break;
        case MapStep::Statue: want.push_back("create 71"); break;
        case MapStep::Make: want.push_back("create " + std::to_string(r.a)); break;
        case MapStep::MakeEx:
          // The flame spring sounds as it is made.
          if (r.a == 74) want.push_back(Sound3D(232, 3.35f, 0.06f, 0.9f, 1));
          want.push_back("create " + std::to_string(r.a));
          break;
        case MapStep::Clouds: want.insert(want.end(), 3, "create 142"); break;
        case MapStep::SpringPool: want.insert(want.end(), {Sound3D(232, 0, 0, 0, 1), "create 74"}); break;
        case MapStep::Sound: want.push_back(Sound3D(r.a, r.x, r.y, r.z, 1)); break;
        case MapStep::Sound0: want.push_back(Sound3D(r.a, r.x, r.y, r.z, 0)); break;
        case MapStep::Plain: {
          char b[48];
          std::snprintf(b, sizeof b, "sound %d volume %.3f", int(r.a), double(r.x));
          want.push_back(b);
          break;
        }
        default: break;  // what needs models or classes not here makes nothing
      }
    }
    // Each row gets a fresh manager, since Run would otherwise reuse the one holding the previous
    // map's effects.
    mng = nullptr;
    DestroyEffectMngImp();
    // A negative area marks a row that is not bound to one, so it is run with area 0.
    EXPECT_EQ(Run(head.a, head.area < 0 ? 0 : head.area), want) << "map " << head.a;
    char range[96];
    // Each thunder cloud widens pair 1 as it is made; the row's pair comes last.
    std::snprintf(range, sizeof range, "%srange 1 %d %d", head.a == 32 ? "range 1 5000 5000; range 1 5000 5000; range 1 5000 5000; " : "", int(head.x), int(head.y));
    EXPECT_EQ(Range(), range) << "map " << head.a;
  }
  ASSERT_EQ(maps.size(), 79u);
  // With the count of 79, this proves that the heads run from 0 to 78 without gaps or repeats.
  for (int32_t m = 0; m < 79; ++m) EXPECT_EQ(maps[size_t(m)], m);
}

TEST_F(MapEffects, TheStatueIsTheEventEffect) {
  Run(26, 0);
  ASSERT_NE(mng->GetEventEffect(), nullptr);
  EXPECT_EQ(mng->GetEventEffect()->GetKind(), 71);
  EXPECT_NE(mng->GetSceneryEffect(), nullptr);
}

TEST_F(MapEffects, TheMountainTopsCloudsArePlacedOneNearTwoFar) {
  Run(32, 0);
  ASSERT_EQ(mng->CountEffects(), 3u);
  const bool distant[3] = {false, true, true};
  const float anchorX[3] = {2464.56f, 4200.0f, 4600.0f};
  for (size_t i = 0; i < 3; ++i) {
    auto* cloud = dynamic_cast<CTEffectRaiun*>(mng->EffectAt(i));
    ASSERT_NE(cloud, nullptr) << i;
    EXPECT_EQ(cloud->IsDistant(), distant[i]) << i;
    // Bolt 1 stands 10 along the cloud: its x tells anchor, scale and yaw.
    const float scale = i == 0 ? 20.0f : 10.0f, yaw = (i == 0 ? 200.0f : 230.0f) / 360.0f * 2.0f * 3.14159265f;
    // For the near cloud, cos 200° is about -0.940, so the bolt stands at 2464.56 - 0.940 x 200,
    // about 2276.6. For the first far one, cos 230° is about -0.643 and the scale 10, giving 4200
    // - 64.3, about 4135.7.
    EXPECT_NEAR(cloud->GetBolt(1)->GetSprite()->m_vPosition.x, anchorX[i] + 10.0f * std::cos(yaw) * scale, 1e-2f) << i;
  }
}

TEST_F(MapEffects, MushroomsStandAtTheirNodesAndTheModelGoes) {
  for (int32_t map : {8, 60}) {
    std::vector<std::pair<std::string, VtgVector>> nodes;
    // Each node has its own x, 0 to 50 in tens, so a mushroom placed at the wrong node is noticed.
    for (int i = 0; i < 6; ++i) nodes.push_back({"gus_0" + std::to_string(i), {10.0f * float(i), 5.0f, -3.0f, 1.0f}});
    NodeModelPackage model("sw3_gusxx.vtr", nodes);
    mng = nullptr;
    DestroyEffectMngImp();
    Start()->SetPackage(model.package.get());
    const std::vector<std::string> made = Run(map, 0);
    // Two lines for each of the six mushrooms: the sound is at the odd index, which the loop below
    // relies on.
    ASSERT_EQ(made.size(), 12u) << map;
    ASSERT_EQ(mng->CountEffects(), 6u);
    for (size_t i = 0; i < 6; ++i) {
      CTEffect* e = mng->EffectAt(i);
      EXPECT_EQ(e->GetKind(), 59);
      const VtgVector* p = e->GetHeldPoint();
      EXPECT_FLOAT_EQ(p->x, 10.0f * float(i));
      // The last two mushrooms are expected at y 3, which is 2 less than their node's 5, and their
      // sounds move with them.
      EXPECT_FLOAT_EQ(p->y, i >= 4 ? 3.0f : 5.0f) << i;
      EXPECT_FLOAT_EQ(p->z, -3.0f);
      EXPECT_EQ(made[2 * i + 1], Sound3D(230, 10.0f * float(i), i >= 4 ? 3.0f : 5.0f, -3.0f, 1));
    }
    EXPECT_EQ(Range(), "range 1 120 30");
    // The node model is still registered right after the set-up; the next update removes it.
    EXPECT_EQ(mng->CountModels(1), 1u);
    mng->Update();
    EXPECT_EQ(mng->CountModels(1), 0u);
  }
}

TEST_F(MapEffects, AMissingNodePlacesNoMushroom) {
  // Node gus_02 is not there; the one at the origin is a real node.
  NodeModelPackage model("sw3_gusxx.vtr", {{"gus_00", {0, 0, 0, 1}}, {"gus_01", {1, 0, 0, 1}}, {"gus_03", {3, 0, 0, 1}},
                                    {"gus_04", {4, 0, 0, 1}}, {"gus_05", {5, 0, 0, 1}}});
  Start()->SetPackage(model.package.get());
  Run(8, 0);
  ASSERT_EQ(mng->CountEffects(), 5u);
  EXPECT_FLOAT_EQ(mng->EffectAt(0)->GetHeldPoint()->x, 0.0f);
  // Effects close up over the missing node, so index 2 is the mushroom of gus_03 at x 3.
  EXPECT_FLOAT_EQ(mng->EffectAt(2)->GetHeldPoint()->x, 3.0f);
  // Without the model nothing stands at the origin.
  mng = nullptr;
  // The new manager is given no package, so map 60 finds no model to take nodes from.
  DestroyEffectMngImp();
  Start();
  EXPECT_TRUE(Run(60, 0).empty());
}

TEST_F(MapEffects, TablePositionsAreTheEffectsOwnCopies) {
  Run(1, 0);
  ASSERT_EQ(mng->CountEffects(), 1u);
  // The position is read from the effect because its create line carries only the kind.
  const VtgVector* p = mng->EffectAt(0)->GetHeldPoint();
  EXPECT_FLOAT_EQ(p->x, 1848.4978f);
  EXPECT_FLOAT_EQ(p->z, -68.0961f);
}

}  // namespace
}  // namespace etest2
