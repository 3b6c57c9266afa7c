// The name keyboard and the name line: the cursor over blank keys, the
// marks, typing up to the save block's fifteen units, backspace, and the
// conversion between the cells and the stored UTF-16 name.
#include "menu/CMNameEntryPage.h"

#include <gtest/gtest.h>

#include <string>

#include "SystemMenuFixture.h"
#include "iface/CMSprite2D.h"
#include "ui/CMWindowText.h"

namespace {

using menutest::SystemMenuTest;

// Reaches the keyboard, page 21, through entry 2 of the system menu, page 18. Tests either press
// keys or set the cursor and edit cells directly, then compare the save block's units.
class NameEntryTest : public SystemMenuTest {
 protected:
  // The new block's default name is not made of name characters.
  void SetUp() override {
    SystemMenuTest::SetUp();
    StoreName({});
  }
  CMNameEntryPage* OpenKeyboard(int language) {
    // The language is set before the entry is opened, so the page opens with its keys: 0 gives the
    // Japanese set, 1 gives charSet 2.
    CMSystemConfig::SetHostLanguage(language);
    OpenEntry(2);
    EXPECT_TRUE(CMMenuMng::IsFocused(21));
    return Page();
  }
  static CMNameEntryPage* Page() { return static_cast<CMNameEntryPage*>(CMMenuPage::Find(21)); }
  // The cursor put on a key, as a move there would.
  static void Aim(int column, int row) {
    // wantedColumn is set along with column, because UP and DOWN go by it; an old value would pull
    // the next vertical move to another column.
    Page()->column = Page()->wantedColumn = column;
    Page()->row = row;
  }
  // The edit buffer's first n cells.
  static std::u16string Edit(int n) { return std::u16string(Page()->edit, static_cast<size_t>(n)); }
  static void SetEdit(const std::u16string& text, int namePos) {
    // Cells beyond the text are filled with wide spaces, so nothing from an earlier case is left.
    // namePos is stored as given, without a range check.
    for (int k = 0; k < kNameCells; ++k)
      Page()->edit[k] = k < static_cast<int>(text.size()) ? text[static_cast<size_t>(k)] : kWideSpace;
    Page()->namePos = namePos;
  }
  static void StoreName(std::initializer_list<uint16_t> units) {
    uint8_t* block = GetSaveBlock();
    // The sixteen units fill bytes 0 to 31, unit k at byte 2 * k. Clearing them first leaves a
    // shorter name terminated; a full sixteen units leave no terminator.
    for (uint32_t k = 0; k < 16; ++k) BlockSet16(block, 2 * k, 0);
    uint32_t k = 0;
    for (uint16_t u : units) BlockSet16(block, 2 * k++, u);
  }
  static std::u16string StoredName() {
    std::u16string out;
    // Stops at the first 0 or after sixteen units, so a field without a terminator is not read
    // past its end.
    for (uint32_t k = 0; k < 16; ++k) {
      const uint16_t u = BlockGet16(GetSaveBlock(), 2 * k);
      if (!u) break;
      out += static_cast<char16_t>(u);
    }
    return out;
  }
};

TEST_F(NameEntryTest, JapaneseCursorSkipsBlankKeysAndWraps) {
  CMNameEntryPage* page = OpenKeyboard(0);
  for (int i = 0; i < 4; ++i) Press(kPadRight);
  EXPECT_EQ(page->column, 4);
  Press(kPadRight);
  EXPECT_EQ(page->column, 6);  // column 5 is blank
  Aim(0, 0);
  // LEFT from column 0 wraps to 16, the last key of the row, and RIGHT comes back round to 0.
  Press(kPadLeft);
  EXPECT_EQ(page->column, 16);
  Press(kPadRight);
  EXPECT_EQ(page->column, 0);
  EXPECT_EQ(LastSe(), 367);

  Aim(13, 4);  // →
  Press(kPadDown);
  EXPECT_EQ(page->row, 5);
  EXPECT_EQ(page->column, 12);
  EXPECT_TRUE(page->KeyIs(page->column, page->row, u'決'));
  EXPECT_EQ(page->Panel()->Width(), 2);
  // The 決 key is two columns wide and DOWN put the cursor on its first, 12. UP returns to 13
  // because the wanted column outlives the stop on the wide key.
  Press(kPadUp);
  EXPECT_EQ(page->row, 4);
  EXPECT_EQ(page->column, 13);
  EXPECT_EQ(page->Panel()->Width(), 1);
  Aim(3, 5);  // a blank left of the middle goes to 字
  // Aim does no blank-key handling, so the cursor leaves row 5 and comes back in: only the DOWN
  // resolves column 3 to a key.
  Press(kPadUp), Press(kPadDown);
  EXPECT_EQ(page->column, 0);
  Press(kPadDown);  // row 5 wraps to 0
  EXPECT_EQ(page->row, 0);
  Press(kPadUp);
  EXPECT_EQ(page->row, 5);
}

TEST_F(NameEntryTest, OtherLanguagesHaveTheAlphabetAndAWideDoneKey) {
  CMNameEntryPage* page = OpenKeyboard(1);
  EXPECT_EQ(page->charSet, 2);
  // Five steps from row 0 reach row 5, where the done key begins at column 12 and covers four
  // columns.
  for (int i = 0; i < 5; ++i) Press(kPadDown);
  EXPECT_EQ(page->column, 12);
  EXPECT_EQ(page->Panel()->Width(), 4);
  Press(kPadLeft);
  EXPECT_EQ(page->column, 12);
  // In this set columns 12 and 13 of row 4 type ！ and ？, while the Japanese set has → at column 13
  // of that row.
  Aim(12, 4);
  Press(kPadConfirm);
  Aim(13, 4);
  Press(kPadConfirm);
  EXPECT_EQ(Edit(3), u"！？\u3000");
  EXPECT_EQ(page->namePos, 2);
}

TEST_F(NameEntryTest, MarksTurnTheCharacterBeforeOrUnderTheCursor) {
  CMNameEntryPage* page = OpenKeyboard(0);
  struct Case {
    std::u16string edit;
    int namePos;
    int keyColumn;  // 0 濁, 1 半
    std::u16string after;
    int namePosAfter;
  };
  // With the cursor at 1, か in cell 0 becomes が and the cursor stays. At 0 nothing stands before
  // it, so the は under the cursor becomes ぱ and the cursor steps to 1. あ has no marked form and
  // stays as it is.
  const Case cases[] = {
      {u"か", 1, 0, u"が", 1},         {u"ば", 1, 1, u"ぱ", 1}, {u"ぱ", 1, 0, u"ば", 1},
      {u"あ", 1, 0, u"あ", 1},         {u"はか", 0, 1, u"ぱか", 1},  // under the cursor
      {u"\u3000", 0, 0, u"\u3000", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit.begin(), c.edit.end()));
    SetEdit(c.edit, c.namePos);
    Aim(c.keyColumn, 4);
    Press(kPadConfirm);
    EXPECT_EQ(Edit(static_cast<int>(c.after.size())), c.after);
    EXPECT_EQ(page->namePos, c.namePosAfter);
    // The sound is 369 even where the mark changed nothing.
    EXPECT_EQ(LastSe(), 369);
  }
  // Typed か and then the mark.
  SetEdit(u"", 0);
  Aim(6, 0);
  Press(kPadConfirm);
  Aim(0, 4);
  Press(kPadConfirm);
  // Typing か moved the cursor to 1, so the mark acts on cell 0. It adds no character of its own,
  // hence the wide space in cell 1.
  EXPECT_EQ(Edit(2), u"が\u3000");
}

TEST_F(NameEntryTest, TheSpaceKeyTypesTheWideSpaceThatTheNameKeeps) {
  CMNameEntryPage* page = OpenKeyboard(0);
  Aim(16, 3);  // 空
  Press(kPadConfirm);
  Aim(0, 0);
  Press(kPadConfirm);
  EXPECT_EQ(Edit(2), u"\u3000あ");
  // A typed space is the same unit as an unused cell, so only the cursor tells them apart: at 2
  // the name has two units, the leading space included.
  EXPECT_EQ(page->namePos, 2);
  Press(kPadStart);
  EXPECT_EQ(StoredName(), u"\u3000あ");
}

TEST_F(NameEntryTest, TypingStopsAtTheFifteenUnitsOfTheSaveField) {
  for (int language : {0, 1}) {
    SCOPED_TRACE(language);
    // Each round starts from a new block, so neither the name nor the filled bytes of the round
    // before can make a check pass.
    ResetSaveBlockState();
    CreateSaveBlock();
    StoreName({});
    uint8_t* block = GetSaveBlock();
    // Bytes 32 to 63 follow directly on the sixteen name units. The pattern has to survive the
    // save, which shows that nothing is written past the field.
    for (uint32_t at = 32; at < 64; ++at) block[at] = 0xA5;
    CMNameEntryPage* page = OpenKeyboard(language);
    const char16_t key = language == 0 ? u'あ' : u'Ａ';
    Aim(0, 0);
    // Twenty presses are five more than fit; the extra ones leave the cursor at 15 and cell 15
    // blank.
    for (int i = 0; i < 20; ++i) Press(kPadConfirm);
    EXPECT_EQ(page->namePos, 15);
    EXPECT_EQ(Edit(16), std::u16string(15, key) + u"\u3000");
    EXPECT_EQ(page->NameLine()->GetLength(), 15);
    Press(kPadStart);
    EXPECT_EQ(StoredName(), std::u16string(15, key));
    // Fifteen units take bytes 0 to 29, so the unit at byte 30 is left for the terminator.
    EXPECT_EQ(BlockGet16(block, 30), 0);
    for (uint32_t at = 32; at < 64; ++at) EXPECT_EQ(block[at], 0xA5) << at;
    EXPECT_TRUE(CMMenuMng::IsFocused(18));
    CMMenuMng::Close();
  }
}

TEST_F(NameEntryTest, ACursorMovedPastTheFieldStillStoresFifteenUnits) {
  CMNameEntryPage* page = OpenKeyboard(0);
  // The cells are set directly because typing stops at fifteen. The → key has no such limit and
  // carries the cursor to 30, so the cut to fifteen units must happen when the name is stored.
  SetEdit(u"ああああああああああああああああああああ", 0);
  Aim(13, 4);
  for (int i = 0; i < 30; ++i) Press(kPadConfirm);  // →
  EXPECT_EQ(page->namePos, 30);
  Aim(12, 5);
  Press(kPadConfirm);  // 決
  EXPECT_EQ(StoredName(), std::u16string(15, u'あ'));
  EXPECT_EQ(BlockGet16(GetSaveBlock(), 30), 0);
}

TEST_F(NameEntryTest, BackspaceClosesTheGap) {
  CMNameEntryPage* page = OpenKeyboard(1);
  struct Case {
    std::u16string edit;
    int namePos;
    std::u16string after;
    int namePosAfter;
  };
  std::u16string full(48, u'Ｚ');
  // At 3 the character before the cursor, Ｃ, goes and the cursor drops to 2. At 0 nothing stands
  // before it, so Ａ under the cursor goes. At 47, with all 48 cells filled, one Ｚ goes and the
  // cursor stays.
  const Case cases[] = {
      {u"ＡＢＣＤ", 3, u"ＡＢＤ\u3000", 2},
      {u"ＡＢＣＤ", 0, u"ＢＣＤ\u3000", 0},
      {full, 47, std::u16string(47, u'Ｚ') + u"\u3000", 47},
  };
  for (const Case& c : cases) {
    SetEdit(c.edit, c.namePos);
    Press(kPadSquare);
    EXPECT_EQ(Edit(static_cast<int>(c.after.size())), c.after);
    EXPECT_EQ(page->namePos, c.namePosAfter);
    // Closing the gap moves cells one to the left, so the last one has to be refilled with a wide
    // space.
    EXPECT_EQ(page->edit[47], kWideSpace);
  }
  // The name line follows the edit.
  SetEdit(u"ＡＢＣＤ", 3);
  Press(kPadSquare);
  // Ｃ was in cell 2 and is gone, so Ｄ has moved there from cell 3.
  EXPECT_EQ(Label(page->NameLine()->Cell(2)), "D");
  EXPECT_EQ(page->NameLine()->cursor, 2);
}

TEST_F(NameEntryTest, CancelDropsTheEditAndConfirmKeepsIt) {
  StoreName({u'Ｒ', u'ｕ'});
  CMNameEntryPage* page = OpenKeyboard(1);
  EXPECT_EQ(page->namePos, 2);
  EXPECT_EQ(Edit(3), u"Ｒｕ\u3000");
  Aim(0, 0);
  Press(kPadConfirm);
  Press(kPadCancel);
  EXPECT_EQ(LastSe(), 370);
  EXPECT_TRUE(CMMenuMng::IsFocused(18));
  EXPECT_EQ(StoredName(), u"Ｒｕ");
  // Cancel also puts the edit back to the stored name, so the dropped Ａ cannot return when the
  // page is opened again.
  EXPECT_EQ(Edit(3), u"Ｒｕ\u3000");
  Press(kPadConfirm);  // entry 2 again
  Frames(10);
  Aim(0, 0);
  Press(kPadConfirm);
  Press(kPadStart);
  EXPECT_EQ(StoredName(), u"ＲｕＡ");
}

TEST_F(NameEntryTest, LoadingReadsNoMoreThanTheField) {
  // Sixteen units and no terminator inside the field.
  StoreName({u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ', u'Ａ'});
  // The unit at byte 32 lies just behind the field. A load that ran on until a 0 would bring this
  // Ｚ into cell 16.
  BlockSet16(GetSaveBlock(), 32, u'Ｚ');
  CMNameEntryPage* page = OpenKeyboard(1);
  EXPECT_EQ(page->namePos, 16);
  EXPECT_EQ(Edit(17), std::u16string(16, u'Ａ') + u"\u3000");
}

using NameLineTest = NameEntryTest;

// A name line outside any page tree takes its widgets with it.
struct LooseLine {
  CMNameLinePage line;
  // The destructor body runs before the member line is destroyed, so Root() can still be asked for
  // its widget here.
  ~LooseLine() { delete line.Root(); }
};

// Reads up to the first 0, so the text has to be terminated.
std::u16string Units(const uint16_t* text) {
  std::u16string out;
  for (; *text; ++text) out += static_cast<char16_t>(*text);
  return out;
}

TEST_F(NameLineTest, OtherLanguagesStoreASpaceAsTheUnderscore) {
  CMSystemConfig::SetHostLanguage(1);
  LooseLine loose;
  CMNameLinePage& line = loose.line;
  const uint16_t stored[] = {u'Ａ', 0x0020, u'Ｂ', 0};
  // The stored 0x0020 becomes ＿ in the line and is shown as "_"; BuildUtf16 turns it back into
  // 0x0020, so the name survives the round trip.
  line.SetFromUtf16(stored, 3);
  EXPECT_EQ(std::u16string(line.GetSjisName()), u"Ａ＿Ｂ");
  EXPECT_EQ(Label(line.Cell(1)), "_");
  const uint16_t* built = line.BuildUtf16();
  // Four units are compared, so the terminator is checked as well.
  EXPECT_EQ(std::u16string(built, built + 4), (std::u16string{u'Ａ', 0x0020, u'Ｂ', 0}));

  CMSystemConfig::SetHostLanguage(0);  // Japanese keeps neither
  LooseLine looseJapanese;
  CMNameLinePage& japanese = looseJapanese.line;
  // Under language 0 the 0x0020 has no counterpart, so the name is cut in front of it and Ｂ is
  // lost too.
  japanese.SetFromUtf16(stored, 3);
  EXPECT_EQ(std::u16string(japanese.GetSjisName()), u"Ａ");
}

TEST_F(NameLineTest, ACharacterOutsideTheSetCutsTheName) {
  CMSystemConfig::SetHostLanguage(1);
  LooseLine loose;
  CMNameLinePage& line = loose.line;
  // The plain x is not in the set, unlike its wide form. The name ends before it, although Ｂ after
  // it would be valid.
  const uint16_t stored[] = {u'Ａ', u'x', u'Ｂ', 0};
  line.SetFromUtf16(stored, 3);
  EXPECT_EQ(std::u16string(line.GetSjisName()), u"Ａ");
  // The length stays at the 3 that was passed in; only the terminator shows the cut.
  EXPECT_EQ(line.GetLength(), 3);
  EXPECT_EQ(line.BuildUtf16()[0], u'Ａ');
  EXPECT_EQ(line.BuildUtf16()[1], 0);
}

TEST_F(NameLineTest, TheNameEndsAtTheCursor) {
  CMSystemConfig::SetHostLanguage(1);
  LooseLine loose;
  CMNameLinePage& line = loose.line;
  // Five characters are given, but the cursor at 3 ends the name after Ｃ.
  line.Set(u"ＡＢＣＤＥ", 3);
  EXPECT_EQ(Units(line.BuildUtf16()), u"ＡＢＣ");
  EXPECT_EQ(line.cursor, 3);
  // 60 is limited to 47, the last cell. The built name still ends after Ｅ, so the blank cells up
  // to the cursor add nothing.
  line.Set(u"ＡＢＣＤＥ", 60);  // the cursor stays in the line
  EXPECT_EQ(line.cursor, 47);
  EXPECT_EQ(Units(line.BuildUtf16()), u"ＡＢＣＤＥ");
  // Cursor box under cell 3: the line's root x + 88 + 3 cells of 10.
  line.Set(u"ＡＢＣＤＥ", 3);
  // The box is read only after an Update, as that brings it to the cursor. The expected x is 112 +
  // 88 + 30 = 230.
  line.Update(0, 0, 0);
  const CMSprite2D* box = line.Panel()->CursorBox();
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->x, 112.0f + 88.0f + 30.0f);
  EXPECT_EQ(box->width, 10);
}

TEST_F(NameLineTest, ProportionalLanguagesPushTheFollowingCells) {
  CMSystemConfig::SetHostLanguage(2);
  LooseLine loose;
  CMNameLinePage& line = loose.line;
  line.Set(u"ＡＢ", 2);
  const int wide = line.widths[0];
  EXPECT_GT(wide, 0);
  // Each cell starts where the widths before it end: cell 1 at 24 + widths[0], cell 2 at 24 +
  // widths[0] + widths[1].
  EXPECT_EQ(line.Cell(1)->GetX(), 24.0f + static_cast<float>(wide));
  EXPECT_EQ(line.Cell(2)->GetX(), 24.0f + static_cast<float>(wide + line.widths[1]));
  // A character without a glyph gets a smaller width, and the next cell moves left by the
  // difference.
  line.Set(u"ーＢ", 2);  // no glyph for it in the test font
  EXPECT_LT(line.widths[0], wide);
  EXPECT_EQ(line.Cell(1)->GetX(), 24.0f + static_cast<float>(line.widths[0]));
}

}  // namespace
