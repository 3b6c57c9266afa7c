// Text layout (alignments, advances, colour codes, line spacing), glyph
// sharing between texts, and the part, rectangle and spinning part widgets.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ui/UiFixture.h"
#include "ui/CMWindowPart.h"
#include "ui/CMWindowText.h"

namespace {

using uitest::U;

// Lays texts out without a screen: quads are placed while drawing, so a test sets its options,
// calls Laid and reads the quads from the returned representation. A later change of alignment or
// text needs another Laid before its quads are read. Windows from Make belong to the test, which
// deletes them while the manager and its fonts still exist.
class Text : public uitest::WithManager {
 protected:
  // Lays the text out by drawing it once (no packet: nothing is emitted).
  void DrawOnce(CMWindow* w) {
    // Push and Pop are paired so that several draws in one test start from the same stack level.
    CMDrawStack* stack = GetWindowMng()->GetDrawStack();
    stack->Push();
    w->Draw(nullptr);
    stack->Pop();
  }
  const CMTextRep* Laid(CMWindowText* w) {
    DrawOnce(w);
    return static_cast<const CMTextRep*>(w->GetRep());
  }
  CMWindowText* Make(const char* text, int kind = 1) {
    auto* w = new CMWindowText;
    w->SetFont(kind);
    w->SetText(reinterpret_cast<const uint16_t*>(U(text).c_str()));
    return w;
  }
};

TEST_F(Text, MeasuresWithTheFontsAdvances) {
  CMWindowText* w = Make("AB C\x0F\nxy");
  // A 10, B 10, space 8 / 2, C 10, digit space 12; second line 20.
  EXPECT_EQ(w->GetTextWidth(), 46.0f);
  EXPECT_EQ(w->GetTextHeight(), 32.0f);
  EXPECT_EQ(w->MeasureText(reinterpret_cast<const uint16_t*>(u"\u3000A")), 15.0f);  // 5 in US English
  EXPECT_EQ(w->MeasureText(reinterpret_cast<const uint16_t*>(u"\x10\x04")), 0.0f);
  delete w;
}

TEST_F(Text, Alignments) {
  CMWindowText* w = Make("ABCDEFGHIJKL");  // 120 wide
  w->SetWidth(200);
  w->SetPosition(30, 40);
  w->SetAlign(CMTextRep::kRight);
  // The free room is 200 - 120 = 80, taken whole for right and half for centre. Quads lie one
  // pixel right of and below the position, hence the + 1.
  EXPECT_EQ(Laid(w)->GetQuads()[0].corner1.x, 30.0f + 80.0f + 1.0f);
  w->SetAlign(CMTextRep::kCentre);
  EXPECT_EQ(Laid(w)->GetQuads()[0].corner1.x, 30.0f + 40.0f + 1.0f);
  w->SetText(reinterpret_cast<const uint16_t*>(u"A\nB\nC"));
  w->SetAlign(CMTextRep::kBottom);
  const CMTextRep* rep = Laid(w);
  // Bottom alignment lifts the text by its measured height less one line, 48 - 16 = 32, so that
  // the last line belongs at the position.
  EXPECT_EQ(rep->GetQuads()[0].corner1.y, 40.0f - 32.0f + 1.0f);
  // Drawn lines are 1.125 glyph heights apart, measured ones a glyph height.
  EXPECT_EQ(rep->GetQuads()[1].corner1.y - rep->GetQuads()[0].corner1.y, 18.0f);
  EXPECT_EQ(rep->GetTextHeight(), 48.0f);
  delete w;
}

TEST_F(Text, FixedAndFitToWidthAdvances) {
  CMWindowText* w = Make("A B\x12" "C");
  w->SetCharSize(12);
  w->SetFixedAdvance(true);
  const CMTextRep* rep = Laid(w);
  // Five characters but three quads: the space and the colour code draw nothing, yet with a fixed
  // advance each still takes 12, which makes the steps below 24.
  ASSERT_EQ(rep->GetQuadCount(), 3);
  EXPECT_EQ(rep->GetQuads()[1].corner1.x - rep->GetQuads()[0].corner1.x, 24.0f);  // A, space
  EXPECT_EQ(rep->GetQuads()[2].corner1.x - rep->GetQuads()[1].corner1.x, 24.0f);  // B, colour code
  EXPECT_EQ(rep->GetQuads()[0].corner2.y - rep->GetQuads()[0].corner1.y, 12.0f);
  EXPECT_EQ(rep->GetQuads()[0].corner2.x - rep->GetQuads()[0].corner1.x, 10.0f);  // drawn at its font width
  delete w;

  w = Make("ABCDEFGHIJ");
  w->SetWidth(100);
  w->SetFitToWidth(true);
  w->SetFixedAdvance(true);
  rep = Laid(w);
  // Ten characters share the width of 100, 10 each, so the tenth starts 9 * 10 = 90 after the
  // first.
  EXPECT_EQ(rep->GetQuads()[9].corner1.x - rep->GetQuads()[0].corner1.x, 90.0f);
  delete w;
}

TEST_F(Text, ColourCodesTintTheFollowingCharacters) {
  // \x16 holds for B and C until \x10 brings back the window's own colour for D. Codes make no
  // quads, so quads 0 to 3 are A to D. The literals are split because B, C and D are hex digits.
  CMWindowText* w = Make("A\x16" "BC\x10" "D");
  const uint8_t colour[4] = {255, 255, 255, 128};
  w->SetColor(colour);
  const CMTextRep* rep = Laid(w);
  const VtgColor a = rep->GetQuads()[0].color, b = rep->GetQuads()[1].color, c = rep->GetQuads()[2].color,
                 d = rep->GetQuads()[3].color;
  EXPECT_FLOAT_EQ(a.b, 1.0f);
  EXPECT_FLOAT_EQ(b.r, 1.0f);
  EXPECT_FLOAT_EQ(b.g, 1.0f);
  EXPECT_FLOAT_EQ(b.b, 0.0f);  // yellow
  // A code replaces the colour but keeps the window's alpha.
  EXPECT_FLOAT_EQ(b.a, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.b, 0.0f);
  EXPECT_FLOAT_EQ(d.b, 1.0f);
  delete w;
}

TEST_F(Text, SharedCharactersKeepTheirCells) {
  CMPictureFont* font = GetWindowMng()->GetFont(1);
  CMWindowText* w = Make("ABC");
  const uint32_t before = font->GetRegisteredCount();
  font->Flush();
  w->SetText(reinterpret_cast<const uint16_t*>(u"CAB"));
  // Characters that old and new text share keep their cells, so reordering them writes nothing. D
  // is the first to need a new cell.
  EXPECT_EQ(font->IsUploaded(), 0);  // nothing written again
  w->SetText(reinterpret_cast<const uint16_t*>(u"CABD"));
  EXPECT_EQ(font->IsUploaded(), 1);
  EXPECT_EQ(font->GetRegisteredCount(), before + 1);
  delete w;
  // The text held four characters by now, A to D: before + 1 - 4 = before - 3.
  EXPECT_EQ(font->GetRegisteredCount(), before - 3);
}

TEST_F(Text, FontChangesAndMissingFonts) {
  auto* w = new CMWindowText;
  w->SetText(reinterpret_cast<const uint16_t*>(u"AB"));  // before any font: kept, nothing drawn
  EXPECT_EQ(static_cast<const CMTextRep*>(w->GetRep())->GetQuadCount(), 0);
  // Drawing without a font has to work as well; SetFont then builds the two quads from the kept
  // text.
  Laid(w);
  w->SetFont(1);
  EXPECT_EQ(static_cast<const CMTextRep*>(w->GetRep())->GetQuadCount(), 2);
  w->SetCharSize(20);
  w->SetFont(2);
  EXPECT_EQ(static_cast<const CMTextRep*>(w->GetRep())->GetGlyphWidth(), 10.0f);
  // Changing the font gives the characters back to the old one, so the count of font 1 drops to 0.
  EXPECT_EQ(GetWindowMng()->GetFont(1)->GetRegisteredCount(), 0u);
  delete w;
  EXPECT_EQ(GetWindowMng()->GetFont(2)->GetRegisteredCount(), 0u);
}

TEST(TextWithoutFontData, DrawsNothing) {
  uitest::TheWorld();
  testing::internal::CaptureStdout();
  {
    // The language has to be set before Create, which is why this test makes its own manager
    // instead of using the fixture. Window and manager are gone again before the scope ends.
    uitest::LanguageScope french(5);  // no French font files on this disc
    CMWindowMng::Create(CMWindowMng::kPlain);
    auto* w = new CMWindowText;
    w->SetFont(1);
    w->SetText(reinterpret_cast<const uint16_t*>(u"Missing"));
    EXPECT_EQ(w->GetTextWidth(), 0.0f);
    uitest::RenderFrame([&](VtgPacket* p) { w->Draw(p); });
    EXPECT_EQ(uitest::Covered().x1, 0);
    delete w;
    CMWindowMng::Destroy();
  }
  testing::internal::GetCapturedStdout();
}

class Parts : public Text {};

TEST_F(Parts, FlatPartCoversItsSize) {
  auto* part = new CMWindowPart;
  // A valid part brings its size from the table, here 10 x 14. The calls with table 3 or index 31
  // have to leave that size alone.
  part->SetPart(1, 30);
  EXPECT_EQ(part->GetWidth(), 10);
  EXPECT_EQ(part->GetHeight(), 14);
  part->SetPart(3, 0);  // no such table: unchanged
  part->SetPart(1, 31);  // past the table: unchanged
  EXPECT_EQ(part->GetWidth(), 10);
  // Index -1 is a flat area without a picture, so the test gives the size itself.
  part->SetPart(1, -1);
  part->SetWidth(20);
  part->SetHeight(10);
  part->SetPosition(100, 50);
  part->SetColorPacked(0xFF3050F0);
  uitest::RenderFrame([&](VtgPacket* p) { part->Draw(p); });
  const uitest::Box box = uitest::Covered();
  EXPECT_EQ(box.x0, 101);
  EXPECT_EQ(box.y0, 51);
  EXPECT_EQ(box.x1 - box.x0, 20);
  EXPECT_EQ(box.y1 - box.y0, 10);
  EXPECT_EQ(uitest::Pixel(110, 55) & 0xFFFFFF, 0x3050F0u);
  delete part;
}

TEST_F(Parts, PartsKeepTheirOwnColourUnderAColouredParent) {
  auto* group = new CMWindowRect;  // size 0: draws nothing, groups
  group->SetColorPacked(0xFF0000FF);
  auto* part = new CMWindowPart;
  part->SetPart(0, -1);
  part->SetWidth(4);
  part->SetHeight(4);
  part->SetColorPacked(0xFF00FF00);
  group->AddChild(part);
  uitest::RenderFrame([&](VtgPacket* p) { group->Draw(p); });
  // Were the parent's red multiplied in, the green part would come out black.
  EXPECT_EQ(uitest::Pixel(2, 2) & 0xFFFFFF, 0x00FF00u);
  const uitest::Box box = uitest::Covered();
  EXPECT_EQ(box.x1 - box.x0, 4);
  // Deletes the part too, which is why the test has no delete for it.
  delete group;
}

TEST_F(Parts, SpinPartTurnsAboutItsCentre) {
  auto* spin = new CMWindowSpinPart;
  spin->SetPart(1, 0);
  spin->SetWidth(40);
  spin->SetHeight(20);
  spin->SetPosition(100, 100);
  spin->GetRep()->SetAngle(3.14159265f / 2);
  DrawOnce(spin);
  // The corners are worked out while drawing, so they are read only after DrawOnce. The quarter
  // turn swaps the extents, 40 x 20 to 20 x 40, about an unchanged centre.
  const VtgVector* c = static_cast<CMWindowSpinPartRep*>(spin->GetRep())->GetCorners();
  float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
  for (int i = 0; i < 4; ++i) {
    x0 = std::min(x0, c[i].x), x1 = std::max(x1, c[i].x);
    y0 = std::min(y0, c[i].y), y1 = std::max(y1, c[i].y);
  }
  EXPECT_NEAR(x1 - x0, 20.0f, 1e-4f);
  EXPECT_NEAR(y1 - y0, 40.0f, 1e-4f);
  EXPECT_NEAR((x0 + x1) / 2, 100.0f + 20.0f + 1.0f, 1e-4f);
  EXPECT_NEAR((y0 + y1) / 2, 100.0f + 10.0f + 1.0f, 1e-4f);
  spin->AddSpin(0.5f);
  for (int i = 0; i < 7; ++i) spin->Update();
  DrawOnce(spin);
  const float angle = static_cast<CMWindowSpinPartRep*>(spin->GetRep())->GetAngle();
  // Seven steps of 0.5 make 3.5, wrapped to about -2.78. The quarter turn set earlier is not
  // added: the spin counts from 0 and replaces it.
  EXPECT_NEAR(angle, 3.5f - 2 * 3.14159265f, 1e-5f);
  delete spin;
}

TEST(PartTable, RecordsAndTheSharedTable) {
  float rect[4];
  CMWindow::GetPartRect(0, 3, rect);
  EXPECT_EQ(rect[2], 389.0f);
  CMWindow::GetPartRect(1, 29, rect);
  EXPECT_EQ(rect[0], 110.0f);
  EXPECT_EQ(rect[3], 216.0f);
  CMWindow::GetPartRect(2, 5, rect);
  EXPECT_EQ(rect[2], 0.0f);
  size_t count = 0;
  // The same address, so both calls read one shared table. Its 31 records make 30 the last valid
  // index.
  EXPECT_EQ(GetUiPartTableSet1(&count), GetPartRecord(1, 0));
  EXPECT_EQ(count, 31u);
  EXPECT_EQ(GetPartRecord(2, 1)->picture, 3u);
  EXPECT_EQ(GetPartRecord(-1, 0), nullptr);
}

}  // namespace
