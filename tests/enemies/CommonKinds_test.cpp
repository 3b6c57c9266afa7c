// The factory's common kinds: each kind byte builds the enemy its row names,
// with the spawn's ranges, group, flag and attack byte.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enemies/EnemyFactory.h"
#include "graphics/CMPackage.h"
#include "tests/common/HeldPackage.h"
#include "tests/enemies/CommonEnemyFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"

namespace common_test {
namespace {

// The list is a function-local static because the recorder below is a plain function with no
// fixture to write into. It outlives each test, so SetUp and each table row clear it before they
// count on its contents.
std::vector<std::string>& Palettes() {
  static std::vector<std::string> p;
  return p;
}
// Replaces the palette writer for these tests. It keeps only the table name, in call order, and
// writes no picture, so the fixture needs no textures.
bool RecordPalette(const char*, const char* act) {
  Palettes().push_back(act);
  return true;
}

// Spawns go through the real factory: SetUp puts five small models in the field's package chain
// and registers the common kinds, then Create fills a parameter block and calls CreateEnemy.
class KindsTest : public CommonEnemyTest {
 protected:
  void SetUp() override {
    CommonEnemyTest::SetUp();
    writers::ModelDesc m;
    m.nodes.push_back({"root", -1, writers::Identity(), {}, false});
    m.nodes.push_back({"ken", 0, writers::Identity(), {}, false});
    std::vector<writers::PackageEntry> entries;
    const std::vector<uint8_t> model = writers::WriteModel(m);
    for (const char* name : {"kke_00_00.vtr", "kbo_00_01.vtr", "hal_00.vtr", "smo_00_00.vtr", "yaa_00.vtr"})
      entries.push_back({writers::kPackModel, name, model, {}});
    const std::vector<uint8_t> bytes = writers::WritePackage(entries);
    package = testutil::HoldPackage(bytes, &data);
    // The members are destroyed in reverse order, the package before the bytes it was made with.
    field.chain = package.get();
    RegisterCommonEnemyKinds();
    Palettes().clear();
    SetActPaletteWriter(RecordPalette);
  }
  void TearDown() override {
    // Enemies the factory handed to the field are deleted here, while the model package still
    // exists and before the base fixture shuts down.
    for (CTObj* o : field.adopted) delete o;
    SetActPaletteWriter(nullptr);
    ResetEnemyKinds();
    CommonEnemyTest::TearDown();
  }
  CTCommonEnemy* Create(uint8_t kind, uint8_t group, uint8_t variant, bool alerted) {
    // The kind is byte 0, the group byte 1, the defeat flag 7 byte 2, the variant byte 14 and the
    // attack byte 4 the last. 100 and 150, each with a zero byte after it, come out as the near
    // and sight ranges.
    const uint8_t bytes[16] = {kind, group, 7, 0, 0, 0, 0, 0, 100, 0, 150, 0, 0, 0, variant, 4};
    std::memcpy(params, bytes, sizeof params);
    CTObj* o = CreateEnemy(nullptr, SpawnParams{params}, {10, 0, 20, 0.5f}, alerted, false);
    // The cast gives null both when nothing was made and when another class was, so the callers'
    // ASSERT_NE covers both.
    return dynamic_cast<CTCommonEnemy*>(o);
  }
  uint8_t params[16] = {};
  std::unique_ptr<uint8_t[]> data;
  std::unique_ptr<CMPackage> package;
};

TEST_F(KindsTest, EachCommonKindGetsItsRow) {
  struct Case {
    uint8_t kind, variant;
    uint8_t subType;
    float maxSpeed;
    uint8_t colour;
    const char* palette;  // the first one written, "" none
  };
  // The number in the middle of a kke or kbo table name is the colour: colour 1 gives
  // kke_01_00.act. The hal row follows its variant instead: variant 3 with colour 1 gives
  // hal_03_00.act.
  const Case cases[] = {
      {0x23, 0, 0, 1.0f, 1, "kke_01_00.act"}, {0x26, 0, 0, 1.0f, 0, "kke_00_00.act"},
      {0x1a, 2, 2, 1.2f, 2, "kbo_02_00.act"}, {0x57, 3, 3, 0.5f, 1, "hal_03_00.act"},
      {0x16, 0, 1, 1.1f, 1, ""},              {0x18, 0, 6, 1.0f, 1, ""},
  };
  for (const Case& c : cases) {
    // Both resets keep the rows independent, so Palettes()[0] is the first table this spawn
    // writes.
    Palettes().clear();
    ResetEnemyColourCache();
    CTCommonEnemy* e = Create(c.kind, 0, c.variant, false);
    ASSERT_NE(e, nullptr) << std::hex << int(c.kind);
    EXPECT_EQ(e->m_nSubType, c.subType) << std::hex << int(c.kind);
    EXPECT_FLOAT_EQ(e->rec.maxSpeed, c.maxSpeed) << std::hex << int(c.kind);
    EXPECT_EQ(e->m_nColour, c.colour) << std::hex << int(c.kind);
    EXPECT_EQ(Palettes().empty() ? std::string() : Palettes()[0], c.palette) << std::hex << int(c.kind);
    EXPECT_EQ(e->statusType, c.kind);
    EXPECT_EQ(e->m_nAttackEventBase, c.subType == 6 ? 182 : 0);
  }
}

TEST_F(KindsTest, TheSpawnParametersReachTheEnemy) {
  CTCommonEnemy* e = Create(0x23, 0, 0, false);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->m_nDefeatFlag, 7);
  EXPECT_EQ(e->m_nAttackByte, 4);
  EXPECT_EQ(e->m_cSense.m_nMaxAttackers, 3);
  EXPECT_FLOAT_EQ(e->m_cSense.m_fNearRange, 100.0f);
  EXPECT_FLOAT_EQ(e->m_cSense.m_fSightRange, 150.0f);
  EXPECT_FLOAT_EQ(e->m_vHome.x, 10.0f);
  EXPECT_FLOAT_EQ(e->m_vHome.z, 20.0f);
  EXPECT_EQ(e->m_cSense.m_pTarget, &player);
  EXPECT_EQ(e->m_bGuarding, 1) << "a kke starts in guard stance";
  EXPECT_EQ(e->m_nGuardTimer, 150);
  EXPECT_EQ(e->rec.state, 1);
  ASSERT_EQ(field.adopted.size(), 1u);
}

TEST_F(KindsTest, AnAlertedEnemyStartsItsEntrance) {
  CTCommonEnemy* e = Create(0x23, 1, 0, true);
  ASSERT_NE(e, nullptr);
  // Unlike the unalerted spawn above, which rests in state 1, this one must already be running in,
  // alerted and engaged when CreateEnemy returns.
  EXPECT_EQ(e->rec.state, kStateRunIn);
  EXPECT_EQ(e->m_cSense.m_bAlerted, 1);
  EXPECT_NE(e->rec.flags & AF_ENGAGED, 0u);
}

}  // namespace
}  // namespace common_test
