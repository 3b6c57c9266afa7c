// The button guide: layout from the right edge by language, layout only on a
// change, empty and long lists, ids without an icon, the registration that
// SetButtonGuide fills; and the alternating prompt's cycle.
#include <gtest/gtest.h>

#include <vector>

#include "tests/common/TruecolourPicture.h"
#include "tests/ui/UiFixture.h"
#include "tools/writers/PictureWriter.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"

namespace {

// Children 0..5 show icons 19, 20, 21, 22, 23 and 26.
constexpr int kIcon19 = 0, kIcon20 = 1;

std::u16string TextOf(const CMWindowIconText* w) {
  const auto* rep = static_cast<const CMTextRep*>(w->GetRep());
  return reinterpret_cast<const char16_t*>(rep->GetString().GetText());
}

// A guide laid out with entries 0 and 1: "Confirm" and "Back".
CMWindowButtonGuide* ConfirmAndBack() {
  auto* guide = new CMWindowButtonGuide;
  const int32_t ids[] = {0, 1};
  guide->SetEntries(ids, 2);
  guide->Layout();
  return guide;
}

class Guide : public uitest::WithManager {};

// The small font advances 10 pixels a character ("Confirm" 70, "Back" 40);
// icon 19 is 19 pixels wide, icon 20 18.
TEST_F(Guide, EntriesRunRightToLeftWithTheButtonsOfTheEdition) {
  struct Case {
    int language;
    int rightChild, rightX, leftChild, leftX, y;
  };
  const Case cases[] = {
      // 484 - (40 + 10) = 434; 434 - 18 (icon 20) - (70 + 10) = 336.
      {0, kIcon20, 434, kIcon19, 336, 12},
      // 434 - 19 (icon 19) - 80 = 335.
      {1, kIcon19, 434, kIcon20, 335, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    uitest::LanguageScope language(c.language);
    CMWindowMng::Destroy();
    CMWindowMng::Create(CMWindowMng::kPlain);
    auto* guide = ConfirmAndBack();
    const CMWindowIconText* right = guide->GetChild(c.rightChild);
    const CMWindowIconText* left = guide->GetChild(c.leftChild);
    EXPECT_EQ(TextOf(right), u"Back");
    EXPECT_EQ(TextOf(left), u"Confirm");
    EXPECT_FLOAT_EQ(right->GetTextWidth(), 40.0f);
    EXPECT_EQ(right->GetX(), c.rightX);
    EXPECT_EQ(left->GetX(), c.leftX);
    EXPECT_EQ(right->GetY(), c.y);
    EXPECT_EQ(left->GetY(), c.y);
    for (int i = 2; i < CMWindowButtonGuide::kChildCount; ++i) {
      EXPECT_EQ(guide->GetChild(i)->GetX(), 1000) << i;
      EXPECT_EQ(guide->GetChild(i)->GetY(), 12) << i;
    }
    delete guide;
  }
}

// In menu mode the icons come from the first of the mode's pictures (here one
// flat colour): drawn, entries [0, 1] stay in the top right-hand band.
TEST_F(Guide, DrawsInTheTopRightHandBand) {
  auto flat = [](uint16_t size, uint32_t rgba) { return testutil::FlatPicture(size, size, rgba); };
  uitest::TheWorld().Write("dvdtest/MainMenu_usa.tex", writers::WriteTexturePack({{"a", flat(256, 0xFF00FF00)},
                                                                                  {"b", flat(16, 0xFF0000FF)},
                                                                                  {"c", flat(16, 0xFF0000FF)},
                                                                                  {"d", flat(16, 0xFF0000FF)}}));
  CMWindowMng::Destroy();
  CMWindowMng::Create(CMWindowMng::kMenu);
  auto* guide = ConfirmAndBack();
  uitest::RenderFrame([&](VtgPacket* p) { guide->Draw(p); });
  const uitest::Box b = uitest::Covered();
  EXPECT_GE(b.x0, 300);
  EXPECT_LE(b.x1, 480);
  EXPECT_LE(b.y1, 40);
  // Icon 20 (18 x 18) ends 2 pixels left of "Select"'s text at 335, its
  // bottom on the bottom of the text's 10-pixel line: rows -1..16.
  const int iconRight = 335 + 1 - 2, iconBottom = 6 + 1 + 10;
  EXPECT_EQ(uitest::Pixel(iconRight - 1, iconBottom - 1) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(uitest::Pixel(iconRight - 18, 0) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(uitest::Pixel(iconRight - 19, 8) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(uitest::Pixel(iconRight, 8) & 0xFFFFFF, 0x00FF00u);
  EXPECT_NE(uitest::Pixel(iconRight - 1, iconBottom) & 0xFFFFFF, 0x00FF00u);
  delete guide;
}

TEST_F(Guide, IconsByEntryAndLanguage) {
  struct Case {
    int32_t id;
    int east, west;
  };
  const Case cases[] = {{0, 0, 1},  {1, 1, 0},  {2, 3, 3},  {3, 0, 1},  {9, 0, 1},  {10, 1, 0},   {11, 3, 3},
                        {12, 3, 3}, {13, 2, 2}, {14, 2, 2}, {15, 4, 4}, {16, 5, 5}, {17, -1, -1}, {-1, -1, -1}};
  for (const Case& c : cases) {
    for (int language : {0, 2, 3}) EXPECT_EQ(CMWindowButtonGuide::ChildFor(c.id, language), c.east) << c.id;
    for (int language : {1, 4, 8}) EXPECT_EQ(CMWindowButtonGuide::ChildFor(c.id, language), c.west) << c.id;
  }
}

TEST_F(Guide, LaysOutOnlyWhenTheListChanges) {
  auto* guide = ConfirmAndBack();
  const int32_t ids[] = {0, 1};
  CMWindowIconText* back = guide->GetChild(kIcon19);  // language 1
  ASSERT_EQ(back->GetX(), 434);
  back->SetPosition(5, 5);
  for (int frame = 0; frame < 3; ++frame) {
    guide->SetEntries(ids, 2);  // what a screen does every frame
    guide->Layout();
  }
  EXPECT_EQ(back->GetX(), 5) << "an unchanged list is not laid out again";
  EXPECT_FALSE(guide->IsDifferentEntries(ids, 2));
  const int32_t other[] = {1, 0};
  EXPECT_TRUE(guide->IsDifferentEntries(other, 2));
  EXPECT_TRUE(guide->IsDifferentEntries(ids, 1));
  guide->SetEntries(other, 2);
  guide->Layout();
  EXPECT_EQ(back->GetX(), 434 - 18 - 80) << "entry 1 is now on the left";

  guide->SetEntries(nullptr, 0);
  guide->Layout();
  for (int i = 0; i < CMWindowButtonGuide::kChildCount; ++i) {
    EXPECT_EQ(guide->GetChild(i)->GetX(), 1000) << i;
    EXPECT_EQ(guide->GetChild(i)->GetY(), 12) << i;
  }
  delete guide;
}

TEST_F(Guide, KeepsEightEntriesAndSkipsIdsWithoutAnIcon) {
  auto* guide = new CMWindowButtonGuide;
  const int32_t nine[] = {2, 2, 2, 2, 2, 2, 2, 2, 15};
  guide->SetEntries(nine, 9);
  guide->Layout();
  EXPECT_EQ(guide->GetShownCount(), 8);
  EXPECT_FALSE(guide->IsDifferentEntries(nine, 8));
  EXPECT_EQ(guide->GetChild(4)->GetX(), 1000) << "entry 15 was the ninth";

  // Ids outside 0..16 take no place: entry 0 stands at the right edge.
  const int32_t skipped[] = {0, 17, -3};
  guide->SetEntries(skipped, 3);
  guide->Layout();
  EXPECT_EQ(guide->GetShownCount(), 3);
  EXPECT_EQ(guide->GetChild(kIcon20)->GetX(), 484 - 80);
  for (int i : {0, 2, 3, 4, 5}) EXPECT_EQ(guide->GetChild(i)->GetX(), 1000) << i;
  delete guide;
}

TEST_F(Guide, SetButtonGuideFillsTheRegisteredGuideUpToTheFirstMinusOne) {
  SetButtonGuide(0, 1, -1, -1);  // none registered: nothing happens
  auto* guide = new CMWindowButtonGuide;
  RegisterButtonGuide(guide);
  ASSERT_EQ(GetRegisteredButtonGuide(), guide);
  SetButtonGuide(1, -1, -1, -1);
  guide->Layout();
  EXPECT_EQ(guide->GetShownCount(), 1);
  const int32_t one[] = {1};
  EXPECT_FALSE(guide->IsDifferentEntries(one, 1));
  SetButtonGuide(0, 1, 2, 3);
  guide->Layout();
  const int32_t four[] = {0, 1, 2, 3};
  EXPECT_FALSE(guide->IsDifferentEntries(four, 4));
  SetButtonGuide(5, -1, 6, 7);
  guide->Layout();
  EXPECT_EQ(guide->GetShownCount(), 1);
  delete guide;
  EXPECT_EQ(GetRegisteredButtonGuide(), nullptr) << "a deleted guide leaves no registration behind";
  SetButtonGuide(0, 1, -1, -1);
}

// Updates counted from construction: part 25 shows for 64..111 and
// 192..239, part 24 for 128..175 and not in the first cycle.
TEST_F(Guide, PromptPairTakesTurns) {
  auto* prompt = new CMWindowPromptPair;
  std::vector<int> first, second;
  for (int update = 1; update <= 255; ++update) {
    prompt->Update();
    if (prompt->GetFirst()->IsVisible()) first.push_back(update);
    if (prompt->GetSecond()->IsVisible()) second.push_back(update);
  }
  auto range = [](int a, int b) {
    std::vector<int> v;
    for (int i = a; i <= b; ++i) v.push_back(i);
    return v;
  };
  std::vector<int> wantSecond = range(64, 111), more = range(192, 239);
  wantSecond.insert(wantSecond.end(), more.begin(), more.end());
  EXPECT_EQ(first, range(128, 175));
  EXPECT_EQ(second, wantSecond);
  EXPECT_EQ(prompt->GetFirst()->GetX(), -36);  // language 1
  EXPECT_EQ(prompt->GetSecond()->GetX(), -9);
  delete prompt;

  uitest::LanguageScope japanese(0);
  auto* east = new CMWindowPromptPair;
  EXPECT_EQ(east->GetFirst()->GetX(), 14);
  EXPECT_EQ(east->GetFirst()->GetY(), 4);
  EXPECT_EQ(east->GetSecond()->GetX(), 20);
  EXPECT_EQ(east->GetSecond()->GetY(), 5);
  delete east;
}

}  // namespace
