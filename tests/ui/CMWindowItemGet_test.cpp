// The item notice: its queue, the text and icon of each kind of pickup, the
// cycle of the stacked (Japanese) and sliding (US) presentations, and the
// icons that are missing from the registry or have no chain table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/CMTexRegistry.h"
#include "iface/CMPlayerQueries.h"
#include "tests/common/TruecolourPicture.h"
#include "tests/ui/UiFixture.h"
#include "tools/writers/PictureWriter.h"
#include "ui/CMTextureHolder.h"
#include "ui/CMWindowItemGet.h"
#include "ui/CMWindowText.h"

namespace {

using Rep = CMWindowItemGetRep;

std::u16string TextOf(const Rep::Line* line) {
  const auto* rep = static_cast<const CMTextRep*>(line->text->GetRep());
  return reinterpret_cast<const char16_t*>(rep->GetString().GetText());
}

// The entry (0 newest .. 3 oldest) that holds line record `index`.
int EntryOf(const Rep* rep, int index) {
  for (int e = 0; e < Rep::kLines; ++e)
    if (rep->GetLine(e)->index == index) return e;
  return -1;
}

class ItemNotice : public uitest::WithManager {
 protected:
  void SetUp() override {
    uitest::WithManager::SetUp();
    uitest::TheWorld().Write("dvdtest/itemicons.tex", writers::WriteTexturePack({{"ItemMoney", testutil::FlatPicture(32, 32, 0xFF00FF00)},
                                                                                 {"ItemDECK_COM", testutil::FlatPicture(32, 32, 0xFFFF0000)}}));
    ASSERT_TRUE(icons_.Load("dvdtest/itemicons.tex"));
    CMTextureHolder::PublishTextures();
  }
  void TearDown() override {
    icons_.Release();
    BindPlayerQueries({});
    uitest::WithManager::TearDown();
  }
  // The window after n updates.
  static void Run(CMWindowItemGet* w, int n) {
    for (int i = 0; i < n; ++i) w->Update();
  }

  CMTextureHolder icons_;
};

TEST_F(ItemNotice, TheSeventeenthNoticeDropsTheFirst) {
  auto* w = new CMWindowItemGet;
  for (uint32_t id = 1; id <= 17; ++id) w->Add(id, 1);
  EXPECT_EQ(w->Rep()->GetQueued(), 16);
  EXPECT_EQ(w->Rep()->GetQueue(0).id, 2u);
  EXPECT_EQ(w->Rep()->GetQueue(15).id, 17u);
  Run(w, 1);  // timer 0: the oldest is shown
  EXPECT_EQ(TextOf(w->Rep()->GetLine(0)), u"item2");
  EXPECT_EQ(w->Rep()->GetQueued(), 15);
  delete w;
}

TEST_F(ItemNotice, MoneyShowsItsAmountAndIcon) {
  auto* w = new CMWindowItemGet;
  w->Add(294, 500);
  Run(w, 1);
  const Rep::Line* line = w->Rep()->GetLine(0);
  EXPECT_EQ(TextOf(line), u"\uFF15\uFF10\uFF10 Gold") << "pattern 1 of group 16";
  ASSERT_TRUE(line->hasIcon);
  EXPECT_EQ(w->Rep()->GetIconSlot(line->index), CMTextureMng::Get()->GetIndex("ItemMoney"));
  delete w;
}

TEST_F(ItemNotice, ChainItemsTakeThePatternOfTenWhateverTheirCount) {
  auto* w = new CMWindowItemGet;  // language 1, where ten has its own pattern
  w->Add(250, 1);
  w->Add(298, 3);
  w->Add(10, 3);
  Run(w, 1);
  EXPECT_EQ(TextOf(w->Rep()->GetLine(0)), u"<mat5> x10");
  Run(w, 26);
  EXPECT_EQ(TextOf(w->Rep()->GetLine(0)), u"<mat52> x10");
  Run(w, 26);
  EXPECT_EQ(TextOf(w->Rep()->GetLine(0)), u"item10 x\uFF13") << "other items keep their count";
  delete w;
}

TEST_F(ItemNotice, IconNames) {
  CMPlayerQueries q;
  q.techniqueElement = [](CTCharStatus*, int32_t t) { return t == 5 ? 2 : t == 6 ? 9 : 4; };
  q.chainCategory = [](int32_t i) { return i == 0 ? 0 : i == 1 ? 4 : i == 2 ? 7 : -1; };
  BindPlayerQueries(q);
  struct Case {
    uint32_t id;
    const char* name;  // null: no icon
  };
  const Case cases[] = {{1, "ItemU01"},        {29, "ItemU29"},       {30, "ItemE01"},       {60, "ItemE31"},
                        {61, "ItemK01"},       {75, "ItemK15"},       {80, "ItemBR_GEN"},    {81, "ItemBR_SEI"},
                        {76, "ItemBR_BYA"},    {245, "ItemDECK_SEI"}, {246, "ItemDECK_KIR"}, {247, "ItemDECK_COM"},
                        {248, "ItemDECK_COM"}, {294, "ItemMoney"},    {295, "ItemIron"},     {296, "ItemDECK_COM"},
                        {300, "ItemDECK_COM"}, {0, nullptr},          {301, nullptr}};
  for (const Case& c : cases) {
    char name[16] = "";
    EXPECT_EQ(Rep::IconName(c.id, nullptr, name, sizeof name), c.name != nullptr) << c.id;
    if (c.name) {
      EXPECT_STREQ(name, c.name) << c.id;
    }
  }
  BindPlayerQueries({});
  char name[16];
  ASSERT_TRUE(Rep::IconName(250, nullptr, name, sizeof name));
  EXPECT_STREQ(name, "ItemDECK_COM") << "without the chain table (category -1)";
}

TEST_F(ItemNotice, AMissingIconPictureGivesNoIcon) {
  uitest::LanguageScope japanese(0);  // lines do not fade as they move up
  CMWindowMng::Destroy();
  CMWindowMng::Create(CMWindowMng::kPlain);
  auto* w = new CMWindowItemGet;
  w->Add(294, 1);
  w->Add(1, 1);  // "ItemU01" is not in the registry
  Run(w, 1);
  const uint32_t moneySlot = w->Rep()->GetIconSlot(w->Rep()->GetLine(0)->index);
  Run(w, 16);
  const Rep::Line* line = w->Rep()->GetLine(0);
  EXPECT_EQ(TextOf(line), u"item1");
  EXPECT_FALSE(line->hasIcon);
  EXPECT_EQ(w->Rep()->GetIconSlot(line->index), 0u) << "the slot count is never bound";
  EXPECT_EQ(w->Rep()->GetIconSlot(w->Rep()->GetLine(1)->index), moneySlot);

  // Drawn: the money icon shows, 24 x 24 left of its text; the item's does not.
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
  const Rep::Line* money = w->Rep()->GetLine(1);
  const int mx = int(money->text->GetX()) - 24 + 1, my = int(money->text->GetY()) - 4 + 1;
  EXPECT_EQ(uitest::Pixel(mx + 12, my + 12) & 0xFFFFFF, 0x00FF00u);
  int green = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 480; ++x) green += (uitest::Pixel(x, y) & 0xFFFFFF) == 0x00FF00u;
  EXPECT_EQ(green, 24 * 24) << "one icon";
  delete w;
}

// Language 0: a new line at timer 0 of the next cycle at y 54, moving up from
// timer 10 over 32 updates, fading when it reaches entry 3 three cycles later;
// the box shows from each new notice.
TEST_F(ItemNotice, StackedLinesInTheJapaneseEdition) {
  uitest::LanguageScope japanese(0);
  CMWindowMng::Destroy();
  CMWindowMng::Create(CMWindowMng::kPlain);
  auto* w = new CMWindowItemGet;
  Rep* rep = w->Rep();
  Run(w, 3);  // an empty cycle has started
  w->Add(294, 1);
  Run(w, 12);
  EXPECT_EQ(rep->GetTimer(), 15);
  EXPECT_EQ(rep->GetQueued(), 1) << "waits for the next cycle";
  EXPECT_EQ(rep->GetBoxLevel(), 0);
  Run(w, 1);
  EXPECT_EQ(rep->GetTimer(), 0);
  Run(w, 1);  // timer 0
  const Rep::Line* line = rep->GetLine(0);
  const int index = line->index;
  EXPECT_TRUE(line->active);
  EXPECT_EQ(line->text->GetX(), 173);
  EXPECT_EQ(line->text->GetY(), 54);
  EXPECT_EQ(line->text->GetAlpha(), 255);
  EXPECT_EQ(rep->GetBoxLevel(), 142);
  // The box: light grey at its top fading to black, at alpha 128 / 255 over black.
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
  EXPECT_NEAR(uitest::Pixel(320, 2) & 0xFF, 96, 3);
  EXPECT_NEAR(uitest::Pixel(320, 72) & 0xFF, 0, 3);
  EXPECT_EQ(uitest::Pixel(149, 30) & 0xFFFFFF, 0u) << "left of the box";
  EXPECT_EQ(uitest::Pixel(330, 30) & 0xFFFFFF, 0u) << "right of the box";
  EXPECT_GT(uitest::Pixel(151, 30) & 0xFF, 0u);
  for (int k = 1; k <= 47; ++k) {
    Run(w, 1);
    ASSERT_EQ(EntryOf(rep, index), k / 16) << "update " << k;
    ASSERT_TRUE(line->active);
    if (k < 10) {
      ASSERT_EQ(line->text->GetY(), 54) << k;
    } else if (k == 10) {
      EXPECT_FLOAT_EQ(line->text->GetY(), 54.0f - 50.0f / 32.0f);
    }
  }
  EXPECT_NEAR(line->text->GetY(), 4.0f, 1e-4);
  EXPECT_EQ(line->text->GetX(), 173);
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });  // the fade applies at draw time
  EXPECT_EQ(line->text->GetAlpha(), 255);
  Run(w, 1);  // the fourth cycle
  EXPECT_EQ(EntryOf(rep, index), 3);
  EXPECT_FALSE(line->active);
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
  EXPECT_LT(line->text->GetAlpha(), 255);
  Run(w, 16);
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
  EXPECT_EQ(line->text->GetAlpha(), 0);
  delete w;
}

// Language 1: one line slides up and fades from timer 20; no box.
TEST_F(ItemNotice, SlidingLineInTheUsEdition) {
  auto* w = new CMWindowItemGet;
  Rep* rep = w->Rep();
  w->Add(294, 1);
  w->Add(294, 2);
  int maxBox = 0;
  Run(w, 1);
  const Rep::Line* line = rep->GetLine(0);
  EXPECT_EQ(line->text->GetX(), 189);
  EXPECT_EQ(line->text->GetY(), 38);
  Run(w, 19);
  EXPECT_EQ(line->text->GetY(), 38) << "timers 1..19 hold it";
  Run(w, 1);
  EXPECT_FLOAT_EQ(line->text->GetY(), 38.0f - 34.0f / 18.0f);
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
  EXPECT_LT(line->text->GetAlpha(), 255);
  for (int i = 0; i < 80; ++i) {
    Run(w, 1);
    maxBox = std::max(maxBox, rep->GetBoxLevel());
  }
  EXPECT_EQ(maxBox, 0);
  EXPECT_NEAR(line->text->GetY(), 4.0f, 1e-4);
  EXPECT_EQ(line->text->GetX(), 189);
  uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
  uitest::Box covered = uitest::Covered();
  EXPECT_GE(covered.x0, 189 - 24) << "nothing but the texts and icons";
  delete w;
}

}  // namespace
