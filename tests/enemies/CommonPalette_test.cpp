// The colour variants written into real paletted pictures: the kke textures
// hold the newest kke's colours, and the kmo pairs hold two colours at once.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "tests/common/PalettedPicture.h"
#include "graphics/CMGimMemMngPsp.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "platform/GuestMemory.h"
#include "tests/common/FreshTextures.h"
#include "tests/common/HeldPackage.h"
#include "tests/enemies/CommonEnemyFixture.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/PictureWriter.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPicture.h"
#include "vtg/VtgSystem.h"

namespace common_test {
namespace {

// The block is reserved once and reused by every test in the process; SetUp initialises it afresh
// each time.
VtgContext* Context() {
  static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "palette test context"));
  return ctx;
}

// An 8-bit picture whose palette starts black.
std::vector<uint8_t> Paletted() { return testutil::IndexOnePicture(std::vector<uint8_t>(1024, 0)); }

// An ".act" table whose entry 1 is (r, g, b).
std::vector<uint8_t> Act(uint8_t r, uint8_t g, uint8_t b) {
  // 768 bytes are 256 entries of three bytes each, so entry 1 starts at byte 3.
  std::vector<uint8_t> t(768, 0);
  t[3] = r, t[4] = g, t[5] = b;
  return t;
}

using Bytes = testutil::WrittenPackage;

// Two packages are kept apart: one holds the six pictures that go into the texture manager, the
// other holds the colour tables and is the field's chain. A test applies a colour, then reads
// palette entry 1 back from the registered texture.
class PaletteTest : public CommonEnemyTest {
 protected:
  void SetUp() override {
    CommonEnemyTest::SetUp();
    VtgGe__ResetState();
    VtgContext__Init(Context(), VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
    // The graphics state, the context and the texture manager are made ready in this order before
    // the pictures are loaded into them.
    FreshTextures(Context());
    std::vector<writers::PackageEntry> pictures;
    for (const char* name : {"kke_00_00", "kke_00_01", "kmo_00_00", "kmo_00_01", "kmo_01_00", "kmo_01_01"})
      pictures.push_back({writers::kPackGim, name, Paletted(), {}});
    textures = std::make_unique<Bytes>(pictures);
    list = std::make_unique<CMPictureList>();
    list->LoadPackageVramReset(textures->package.get());
    std::vector<writers::PackageEntry> acts;
    // Red tells the colour and green the part. Colour 3, part 1 is therefore (40, 1, 0), which
    // reads back as 0xFF000128 with red in the lowest byte and full alpha on top.
    const uint8_t colours[5][3] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}, {50, 0, 0}};
    for (int c = 0; c < 5; ++c)
      for (const char* code : {"kke", "kmo"})
        for (int part = 0; part < 2; ++part) {
          char name[24];
          std::snprintf(name, sizeof name, "%s_%02d_%02d.act", code, c, part);
          acts.push_back({0, name, Act(colours[c][0], uint8_t(part), 0), {}});
        }
    data = std::make_unique<Bytes>(acts);
    field.chain = data->package.get();
    // Without this, a colour remembered from an earlier test could pass for one already written to
    // these new pictures.
    ResetEnemyColourCache();
  }
  void TearDown() override {
    // The list goes first, while the texture manager its pictures were registered with still
    // exists.
    list.reset();
    Pict__SetAllocators(nullptr, nullptr);
    CMTextureMng::Destroy();
    CommonEnemyTest::TearDown();
  }
  // Palette entry 1 of the named picture.
  uint32_t Entry1(const char* texture) {
    const VtgTextureEntry* e = CMTextureMng::Get()->Find(texture);
    // Zero stands for a texture that is not registered as well as for an entry still at its black
    // start. A written entry has 0xFF in its top byte and so is never zero.
    return e ? CMPictureList::GetClutEntry(e, 1) : 0;
  }
  std::unique_ptr<Bytes> textures, data;
  std::unique_ptr<CMPictureList> list;
};

TEST_F(PaletteTest, TwoKkeColoursLeaveTheSecondInTheSharedTextures) {
  Enemy& a = Make(0, 0);
  a.m_nColour = 1;
  a.ApplyKkeColour();
  // 0x14 is 20, the red of colour 1. The next kke brings colour 3, whose red 40 is 0x28, and
  // overwrites it in the same texture.
  EXPECT_EQ(Entry1("kke_00_00"), 0xFF000014u);
  Enemy& b = Make(10, 0);
  b.m_nColour = 3;
  b.ApplyKkeColour();
  EXPECT_EQ(Entry1("kke_00_00"), 0xFF000028u);
  EXPECT_EQ(Entry1("kke_00_01"), 0xFF000128u) << "the second texture takes the second table";
}

TEST_F(PaletteTest, ThreeKmoColoursShareTwoPairs) {
  const uint8_t colours[3] = {0, 2, 4};
  for (int i = 0; i < 3; ++i) MakeKmo(float(i) * 10, colours[i]);
  // Pair 0 now holds the third colour (the first kmo draws with it), pair 1 the second.
  EXPECT_EQ(Entry1("kmo_00_00"), 0xFF000032u);
  // 0x1E is 30, the red of colour 2, which the third kmo must leave alone. 0x32 above is 50, the
  // red of colour 4.
  EXPECT_EQ(Entry1("kmo_01_00"), 0xFF00001Eu);
  EXPECT_EQ(enemies[0]->m_nTexturePair, 0);
  EXPECT_EQ(enemies[1]->m_nTexturePair, 1);
  EXPECT_EQ(enemies[2]->m_nTexturePair, 0);
  const CommonColourCache& c = GetCommonColourCache();
  EXPECT_GE(c.kmoSlots[0], 0) << "the pairs' slots are found at field start";
  // Different slots show that the two pairs are separate textures and not one found twice.
  EXPECT_NE(c.kmoSlots[0], c.kmoSlots[1]);
}

TEST_F(PaletteTest, AMissingTableLeavesThePaletteButTheCacheTakesTheColour) {
  // With no chain there is no table to find, although the textures themselves are loaded.
  field.chain = nullptr;
  Enemy& a = Make(0, 0);
  a.m_nColour = 2;
  a.ApplyKkeColour();
  EXPECT_EQ(Entry1("kke_00_00"), 0u);
  // The cache records the colour asked for, not the success of the write.
  EXPECT_EQ(GetCommonColourCache().kke, 2);
}

}  // namespace
}  // namespace common_test
