// The enemy factory's kind table, the element and colour rules, the pack
// loads under the power lock and the kinds that are not built yet.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "EnemyWorldDouble.h"

namespace {

using enemies::GetEnemyKindInfo;

// The table is checked by a sample of rows, each compared field by field with what a kind and
// variant give. Several kinds share a class and pack and differ only in the model, as 0x23, 0x38
// and 0x39 do.
TEST(EnemyKinds, TableRows) {
  struct Row {
    uint8_t kind, variant;
    const char *cls, *model, *pack, *prefix;
    int32_t motions;
    bool mpac;
    std::vector<uint16_t> banks;
    float preScale;
  };
  // The rows with the shared sword-style pack all have the motion prefix kke and a motion count of
  // 1, whatever their own model is. The others name their own prefix and count.
  const Row rows[] = {
      {0x16, 0, "CTCommonEnemy", "smo_00_00.vtr", "smo.lzs", "kke", 1, true, {729}, 1.0f},
      {0x18, 0, "CTCommonEnemy", "yaa_00.vtr", "yat.lzs", "yat", 40, false, {780}, 1.0f},
      {0x1b, 0, "CTCommonEnemy", "kbo_00_02.vtr", "kbo.lzs", "kbo", 20, false, {743}, 1.0f},
      {0x46, 0, "CTCommonEnemy", "kbo_00_00.vtr", "kbo.lzs", "kbo", 20, false, {743}, 1.0f},
      {0x47, 0, "CTCommonEnemy", "ksi_00_00.vtr", "ksi.lzs", "kke", 1, true, {709}, 1.0f},
      {0x2e, 0, "CTCommonEnemy", "kmo_00_01.vtr", "kmo.lzs", "kke", 1, true, {729}, 1.0f},
      {0x2f, 0, "CTCommonEnemy", "kmo_00_02.vtr", "kmo.lzs", "kke", 1, true, {729}, 1.0f},
      {0x23, 0, "CTCommonEnemy", "kke_00_00.vtr", "kke.lzs", "kke", 1, true, {729}, 1.0f},
      {0x38, 0, "CTCommonEnemy", "kke_00_01.vtr", "kke.lzs", "kke", 1, true, {729}, 1.0f},
      {0x39, 0, "CTCommonEnemy", "kke_00_02.vtr", "kke.lzs", "kke", 1, true, {729}, 1.0f},
      {0x4a, 0, "CTCommonEnemy", "suk_00.vtr", "suk.lzs", "kke", 1, true, {94}, 1.0f},
      {0x58, 0, "CTCommonEnemy", "hal_00.vtr", "hal.lzs", "hal", 16, false, {125, 765}, 1.0f},
      {0x4b, 0, "CTEnemyBul", "bul_00.vtr", "bul.lzs", "bul", 13, false, {125, 94}, 1.0f},
      {0x4d, 0, "CTEnemyBas", "bas_00.vtr", "bas.lzs", "bas", 1, false, {94}, 1.0f},
      {0x4f, 0, "CTEnemyTob", "tob_00.vtr", "tob.lzs", "tob", 15, false, {94}, 1.0f},
      {0x55, 0, "CTEnemyKyo", "kyo_00.vtr", "kyo.lzs", "kyo", 8, false, {94, 756}, 1.2f},
      {0x59, 0, "CTEnemySas", "sas_01.vtr", "sas_e.lzs", "sas", 24, false, {94, 125}, 0.5f},
      {0x5a, 2, "CTEnemySas", "sas_00.vtr", "sas_s.lzs", "sas", 24, false, {94, 125}, 0.5f},
      {0x5b, 0, "CTBossSuz", "suz_00.vtr", "suz.lzs", "suz", 30, false, {94, 150, 141}, 1.0f},
      {0x5c, 0, "CTBossGnb", "gnb_00.vtr", "gnb.lzs", "gnb", 40, false, {94, 158, 145}, 1.0f},
      {0x5e, 0, "CTBossBya", "bya_01.vtr", "bya.lzs", "bya", 30, false, {94, 165}, 1.0f},
      {0x5f, 0, "CTBossRyu", "ryu_00.vtr", "ryu.lzs", "ryu", 36, false, {94, 174, 141}, 1.3f},
      {0x60, 0, "CTBossBankou", "ban_00.vtr", "bankou.lzs", "ban", 43, false, {94, 184, 141, 145, 147}, 1.0f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.kind));
    const enemies::EnemyKindInfo k = GetEnemyKindInfo(r.kind, r.variant);
    // A null class name ends the test here, before the string comparisons of this row.
    ASSERT_NE(k.className, nullptr);
    EXPECT_STREQ(k.className, r.cls);
    EXPECT_STREQ(k.model, r.model);
    EXPECT_STREQ(k.pack, r.pack);
    EXPECT_STREQ(k.motionPrefix, r.prefix);
    EXPECT_EQ(k.motionCount, r.motions);
    EXPECT_EQ(k.swordStylePack, r.mpac);
    // Building a vector from the first bankCount entries compares number, order and values at
    // once.
    EXPECT_EQ(std::vector<uint16_t>(k.banks, k.banks + k.bankCount), r.banks);
    // The general scale is a tenth of the row's factor: 1.2 for kind 0x55 gives 0.12 and 0.5 for
    // 0x59 gives 0.05.
    EXPECT_FLOAT_EQ(enemies::GeneralScale(k.preScale), 0.1f * r.preScale);
  }
  EXPECT_TRUE(GetEnemyKindInfo(0x60, 0).bossList);
  // The third argument is the map. The same kind has five banks in the row above, so the map alone
  // empties the list.
  EXPECT_EQ(GetEnemyKindInfo(0x60, 0, 78).bankCount, 0) << "no banks on map 78";
  EXPECT_EQ(GetEnemyKindInfo(0x5d, 0).className, nullptr) << "the pack only";
  EXPECT_STREQ(GetEnemyKindInfo(0x5d, 0).pack, "bya.lzs");
  // A kind without a row has a null class name but an empty model string rather than a null one,
  // so the first character can be read.
  for (int kind : {0x00, 0x15, 0x3e, 0x50, 0x54, 0x61, 0x62, 0xFD}) {
    EXPECT_EQ(GetEnemyKindInfo(uint8_t(kind), 0).className, nullptr) << kind;
    EXPECT_EQ(GetEnemyKindInfo(uint8_t(kind), 0).model[0], 0) << kind;
  }
}

TEST(EnemyKinds, ElementAndColourIndex) {
  // Kind 0x57 maps its variants to elements through a fixed reordering, for example variant 2 to
  // element 4. Kind 0x55 uses the variant as it is, and 0x59 has element 0 for variant 0 and 3 for
  // the rest.
  const int32_t hal[5] = {3, 0, 4, 2, 1};
  for (uint8_t v = 0; v < 5; ++v) {
    EXPECT_EQ(enemies::ElementOfKind(0x57, v), hal[v]);
    EXPECT_EQ(enemies::ElementOfKind(0x55, v), v);
    EXPECT_EQ(enemies::ElementOfKind(0x59, v), v ? 3 : 0);
  }
  // -1 means that the kind has no element.
  EXPECT_EQ(enemies::ElementOfKind(0x23, 2), -1);
  // Several kinds may share an index: 0x21, 0x22, 0x33, 0x38 and 0x41 all give 4. The index
  // depends on the kind alone, since no variant is passed.
  const struct {
    uint8_t kind;
    int32_t index;
  } colours[] = {{0x1d, 1}, {0x1e, 3}, {0x1f, 2}, {0x20, 0}, {0x21, 4}, {0x22, 4}, {0x41, 4}, {0x2c, 2},
                 {0x33, 4}, {0x26, 0}, {0x38, 4}, {0x37, 0}, {0x39, 1}, {0x43, 1}, {0x44, 1}, {0x16, 1}};
  for (const auto& c : colours) EXPECT_EQ(enemies::GetColourIndexOfKind(c.kind), c.index) << int(c.kind);
}

// The kind registry, the bound world and the log sink are global, so they are set before each test
// and put back after it. A test here starts with no kind registered.
class Factory : public ::testing::Test {
 protected:
  void SetUp() override {
    enemies::ResetEnemyState();
    enemies::ResetEnemyKinds();
    BindEnemyWorld(&world_);
    enemies::SetEnemyLogSink([this](const char* t) { log_.push_back(t); });
  }
  void TearDown() override {
    // The sink holds a pointer to this fixture, so it has to go before the fixture does.
    enemies::SetEnemyLogSink(nullptr);
    BindEnemyWorld(nullptr);
    enemies::ResetEnemyKinds();
  }
  static std::vector<uint8_t> Params(uint8_t kind) {
    // Apart from the kind all bytes are zero. CreateEnemy is handed a pointer into this vector, so
    // callers keep it in a local for the length of the call.
    std::vector<uint8_t> p(16, 0);
    p[0] = kind;
    return p;
  }
  enemies_test::WorldDouble world_;
  std::vector<std::string> log_;
};

TEST_F(Factory, PacksLoadUnderThePowerLock) {
  // The depth is measured first, so the test checks the change and does not assume that no lock is
  // held at the start.
  const int depth = power::LockDepth();
  enemies::EnsureEnemyResources(0x23, 0);  // and the shared sword-style pack
  enemies::EnsureEnemyResources(0x4b, 0);
  ASSERT_EQ(world_.loads,
            (std::vector<std::string>{"mapdata/char/kke.lzs", "mapdata/char/kke_mpac.lzs", "mapdata/char/bul.lzs"}));
  // Each load must have happened exactly one level deeper than the start; a lock held over from
  // the load before would show as two.
  for (int d : world_.lockDepthAtLoad) EXPECT_EQ(d, depth + 1);
  EXPECT_EQ(power::LockDepth(), depth) << "every lock released";
  enemies::EnsureEnemyResources(0x50, 0);
  EXPECT_EQ(world_.loads.size(), 3u) << "an unlisted kind loads nothing";
}

TEST_F(Factory, AKindNotBuiltYetMakesNothingAndSaysSoOnce) {
  const std::vector<uint8_t> p = Params(0x23);
  // A fresh spawn is tried three times; the result is null each time, but the message appears only
  // for the first.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(enemies::CreateEnemy(nullptr, {p.data()}, {}, true, false), nullptr);
  ASSERT_EQ(log_.size(), 1u);
  EXPECT_EQ(log_[0], "kind 0x23 (CTCommonEnemy) is not built yet");
  EXPECT_TRUE(world_.adopted.empty());
  EXPECT_TRUE(world_.loads.empty()) << "no pack for a kind without its class";
}

// A registered kind whose model is missing after its pack: null and a log.
CTObj* NeverCalled(const enemies::EnemyMakeArgs&) {
  // The maker fails the test if it is called, which proves that the factory looks for the model
  // before it makes anything.
  ADD_FAILURE() << "made without a model";
  return nullptr;
}

TEST_F(Factory, AMissingModelMakesNothing) {
  enemies::RegisterEnemyKind(0x4b, NeverCalled);
  const std::vector<uint8_t> p = Params(0x4b);
  // The world double supplies no model after the pack load, so the registered kind ends in null
  // and a log line.
  EXPECT_EQ(enemies::CreateEnemy(nullptr, {p.data()}, {}, false, false), nullptr);
  ASSERT_EQ(log_.size(), 1u);
  // Only the model's name is looked for, so this test does not depend on the wording of the
  // message.
  EXPECT_NE(log_[0].find("bul_00.vtr"), std::string::npos);
}

}  // namespace
