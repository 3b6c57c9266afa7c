// The battle-menu resources: the file of each language, the pictures loaded
// and published, a missing file leaving no picture list, and the owner's
// printer left alone.
#include "flow/CMBattleMenuRes.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/CMSystemConfig.h"
#include "graphics/CMDebugText.h"
#include "graphics/CMPictureList.h"
#include "tests/flow/TitleFixture.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"

namespace titletest {
namespace {

// A picture of one flat colour; the tests look at names and counts, not at pixels.
std::vector<uint8_t> Gim(uint16_t w, uint16_t h) {
  return writers::WriteFlatGim(w, h, 0x80808080u);
}

class BattleMenuRes : public TitleWorld {
 protected:
  // Runs once before the suite's tests. The world has to exist before a file can be written into
  // it. Just the USA pack is added here, which is why the missing-file test can pick another
  // language.
  static void SetUpTestSuite() {
    MakeWorld();
    const auto pack = writers::WritePackage({{4, "gage.gim", Gim(32, 16), {}}, {4, "waku.gim", Gim(16, 16), {}}});
    uitest::TheWorld().Write("battle/menuadd_usa_tex.lzs",
                             writers::LzsEncode(pack.data(), static_cast<uint32_t>(pack.size())));
  }
};

TEST_F(BattleMenuRes, EachLanguageHasItsFileAndOthersTheFirst) {
  const char* want[] = {"battle/menuadd_tex.lzs",     "battle/menuadd_usa_tex.lzs", "battle/menuadd_chi_tex.lzs",
                        "battle/menuadd_kor_tex.lzs", "battle/menuadd_bri_tex.lzs", "battle/menuadd_fra_tex.lzs",
                        "battle/menuadd_ger_tex.lzs", "battle/menuadd_ita_tex.lzs", "battle/menuadd_spa_tex.lzs"};
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(CMBattleMenuRes::FileForLanguage(i), want[i]);
  // Numbers on either side of 0..8 fall back to the first file instead of reading outside the
  // table.
  EXPECT_STREQ(CMBattleMenuRes::FileForLanguage(9), want[0]);
  EXPECT_STREQ(CMBattleMenuRes::FileForLanguage(-1), want[0]);
}

TEST_F(BattleMenuRes, TheUsEditionLoadsItsPicturesWithTheFixedCamera) {
  CMBattleMenuRes res;
  ASSERT_NE(res.pictures, nullptr);
  EXPECT_EQ(res.pictures->GetCount(), 2u);
  // The pack entry is gage.gim but the lookup name has no extension. A slot of 0 or more means
  // found, a negative one not found.
  EXPECT_GE(CMPictureList::FindSlotOrNone(res.pictures, "gage"), 0);
  EXPECT_LT(CMPictureList::FindSlotOrNone(res.pictures, "none-such"), 0);
  EXPECT_EQ(res.eye.y, -200.0f);
  EXPECT_EQ(res.lookDir.z, -0.8f);
  // The view is rebuilt from the object's own eye, direction and up vector and compared byte for
  // byte, so it has to come from the same routine with the same inputs.
  VtgMatrix want;
  VtgMath__MtxLookDir(&want, &res.eye, &res.lookDir, &res.up);
  EXPECT_EQ(std::memcmp(&want, &res.view, sizeof want), 0);
}

TEST_F(BattleMenuRes, AMissingFileLeavesNoPictureListAndTheOwnersPrinterAlone) {
  // Set before the object is made, because its constructor picks and loads the file of the current
  // language.
  CMSystemConfig::SetHostLanguage(3);  // no Korean file on this disc
  CMDebugText* printer = CMDebugText::Create();
  {
    // The inner block makes the destructor run while the printer is still needed below.
    CMBattleMenuRes res;
    EXPECT_EQ(res.pictures, nullptr);
    EXPECT_EQ(res.package, nullptr);
    // The printer is lent: the resources use the pointer, and the test keeps ownership and deletes
    // it at the end.
    res.printer = printer;
  }
  // The language setting is global, so -1 gives up the override before the next test.
  CMSystemConfig::SetHostLanguage(-1);
  printer->Printf("still mine");  // ASan: not freed by the resources
  EXPECT_GT(printer->GetCursorX(), 16);
  delete printer;
}

}  // namespace
}  // namespace titletest
