// Message lookups over a synthetic file, their bounds, item texts, the text
// buffer's lines and missing files.
#include <gtest/gtest.h>

#include <cstring>

#include "core/CMWString.h"
#include "tests/ui/UiFixture.h"
#include "ui/CMMessage.h"
#include "ui/CMTextBuffer.h"

namespace {

using uitest::U;

std::u16string Str(const uint16_t* t) { return t ? std::u16string(reinterpret_cast<const char16_t*>(t)) : u"<null>"; }
std::u16string Str(const CMWString& s) { return Str(s.GetText()); }

CMMessage* Messages() {
  uitest::TheWorld();
  return GetTextResource()->GetMessage();
}

TEST(Message, ProbesOfTheGroupsTheToolkitReads) {
  struct Case {
    uint32_t group, index;
    const char* text;
  } cases[] = {{6, 0, "Confirm"}, {6, 1, "Back"},        {16, 3, "[\x02]"},    {20, 1, "twenty-1"},
               {21, 168, "equip168"}, {22, 54, "mat54"}, {23, 0, "item1"},    {1555, 74, "kor75"}};
  for (const auto& c : cases) EXPECT_EQ(Str(Messages()->GetMessage(c.group, c.index)), U(c.text)) << c.group;
  EXPECT_EQ(Str(Messages()->GetMessage20(0)), U("twenty-0"));
  EXPECT_EQ(Str(Messages()->GetItemName(75)), U("item75"));
}

// Laid out by hand from the format, the tables in an order of their own: the
// group table before the string table, both found through the header.
TEST(Message, FileLaidOutByHand) {
  const uint8_t file[] = {
      0x10, 0x00, 0x00, 0x00,  // 0: string-offset table at 16
      0x0C, 0x00, 0x00, 0x00,  // 4: group-start table at 12
      0x1C, 0x00, 0x00, 0x00,  // 8: text area at 28
      0x00, 0x00,              // 12: group 0 starts at message 0
      0x01, 0x00,              // 14: group 1 starts at message 1
      0x00, 0x00, 0x00, 0x00,  // 16: message 0 at unit 0 of the text area
      0x03, 0x00, 0x00, 0x00,  // 20: message 1 at unit 3
      0x05, 0x00, 0x00, 0x00,  // 24: message 2 at unit 5
      'H', 0, 'i', 0, 0, 0,    // 28: "Hi"
      'A', 0, 0, 0,            // 34: "A"
      'B', 0, 0, 0,            // 38: "B"
  };
  CMMessageImp m;
  m.LoadFromMemory(file, sizeof file);
  EXPECT_EQ(Str(m.GetMessage(0, 0)), u"Hi");
  EXPECT_EQ(Str(m.GetMessage(1, 0)), u"A");
  EXPECT_EQ(Str(m.GetMessage(1, 1)), u"B");
  EXPECT_EQ(m.GetMessage(1, 1), reinterpret_cast<const uint16_t*>(m.GetData() + 38));
}

// A file with one table entry pointing past the end, a group table running
// off the file, and a last text without its terminator.
TEST(Message, OffsetsOutsideTheFileGiveTheTextAreaStart) {
  auto file = writers::BuildMessageFile({{U("first"), U("second")}});
  const uint32_t stringAt = file[0], textAt = file[8];
  const uint32_t bad = 0x7FFFFFF0;
  std::memcpy(&file[stringAt + 4], &bad, 4);
  CMMessageImp m;
  m.LoadFromMemory(file.data(), static_cast<uint32_t>(file.size()));
  EXPECT_EQ(Str(m.GetMessage(0, 0)), U("first"));
  EXPECT_EQ(m.GetMessage(0, 1), reinterpret_cast<const uint16_t*>(m.GetData() + textAt));
  EXPECT_EQ(Str(m.GetMessage(0, 1000000)), U("first"));   // entry beyond the table
  EXPECT_EQ(Str(m.GetMessage(60000, 0)), U("first"));     // group beyond the table
  EXPECT_EQ(Str(m.GetMessage(0xFFFFFFFF, 0xFFFFFFFF)), U("first"));

  // Cut inside "second": the text ends at the file's end.
  auto cut = writers::BuildMessageFile({{U("first"), U("second")}});
  cut.resize(cut.size() - 6);
  m.LoadFromMemory(cut.data(), static_cast<uint32_t>(cut.size()));
  EXPECT_EQ(Str(m.GetMessage(0, 1)), U("seco"));

  // A cut text ending in a code that takes a parameter: measuring it stops
  // inside the buffer (the sanitizer build watches the reads).
  auto code = writers::BuildMessageFile({{U("ab\x04")}});
  code.resize(code.size() - 1);  // an odd size: the terminator is cut in half
  m.LoadFromMemory(code.data(), static_cast<uint32_t>(code.size()));
  EXPECT_EQ(CMWString::Length(m.GetMessage(0, 0)), 4);

  // Headers that point outside give empty texts, never a read outside.
  const uint8_t junk[12] = {0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x7F};
  m.LoadFromMemory(junk, sizeof junk);
  EXPECT_EQ(Str(m.GetMessage(0, 0)), u"");
  m.LoadFromMemory(junk, 5);
  EXPECT_EQ(Str(m.GetMessage(3, 3)), u"");
}

TEST(Message, ItemTexts) {
  CMWString out;
  Messages()->GetItemText(&out, 10, 1);
  EXPECT_EQ(Str(out), U("item10"));
  Messages()->GetItemText(&out, 10, 2);
  EXPECT_EQ(Str(out), U("item10 x") + u"\uFF12");
  Messages()->GetItemText(&out, 80, 1);
  EXPECT_EQ(Str(out), U("[equip4]"));
  Messages()->GetItemText(&out, 294, 7);
  EXPECT_EQ(Str(out), u"\uFF17" + U(" Gold"));
  Messages()->GetItemText(&out, 295, 12);
  EXPECT_EQ(Str(out), u"\uFF11\uFF12" + U(" XP"));
  Messages()->GetItemText(&out, 296, 1);  // index 49 of group 22 is skipped
  EXPECT_EQ(Str(out), U("<mat50>"));
  for (int id : {0, 301, -5}) {
    Messages()->GetItemText(&out, id, 3);
    EXPECT_EQ(Str(out), u"") << id;
  }
}

TEST(Message, TenMaterialsUseTheirPatternInTheWesternLanguagesOnly) {
  CMWString out;
  Messages()->GetItemText(&out, 250, 10);
  EXPECT_EQ(Str(out), U("<mat5> x10"));
  {
    uitest::LanguageScope japanese(0);
    GetTextResource()->GetMessage()->GetItemText(&out, 250, 10);
    EXPECT_EQ(Str(out), U("<mat5>"));
  }
  Messages()->GetItemText(&out, 250, 9);
  EXPECT_EQ(Str(out), U("<mat5>"));
}

TEST(Message, KoreanItemNamesComeFromTheirOwnGroup) {
  EXPECT_EQ(Str(Messages()->GetItemNameByLanguage(5)), U("item5"));
  uitest::LanguageScope korean(3);
  EXPECT_EQ(Str(GetTextResource()->GetMessage()->GetItemNameByLanguage(5)), U("kor5"));
}

TEST(Message, MissingFilesLeaveEmptyData) {
  uitest::TheWorld();
  testing::internal::CaptureStdout();
  uitest::LanguageScope french(5);  // no French files on this disc
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("dvdtest/voskfontFra.dat をオープンできません"), std::string::npos);
  EXPECT_NE(out.find("dvdtest/voskfont12x12Fra.dat をオープンできません"), std::string::npos);
  CMTextResource* text = GetTextResource();
  EXPECT_EQ(text->GetFontData(1), nullptr);
  EXPECT_EQ(text->GetFontData(2), nullptr);
  EXPECT_EQ(Str(text->GetMessage()->GetMessage(6, 0)), u"");
  CMWString item;
  text->GetMessage()->GetItemText(&item, 10, 2);
  EXPECT_EQ(Str(item), u"");
}

TEST(Message, FileNamesByLanguage) {
  EXPECT_STREQ(GetMessageFilePath(4), "dvdtest/MessBri.dat");
  EXPECT_STREQ(GetMessageFilePath(9), "dvdtest/MessJpn.dat");
  EXPECT_STREQ(GetFontFilePath(2, 2), "dvdtest/voskfont10x10.dat");
  EXPECT_STREQ(GetFontFilePath(8, 2), "dvdtest/voskfont12x12Spa.dat");
  EXPECT_STREQ(GetFontFilePath(-1, 2), "dvdtest/voskfont10x10Usa.dat");
  EXPECT_STREQ(GetFontFilePath(-1, 1), "dvdtest/voskfont.dat");
}

TEST(TextBuffer, CountsAndCopiesLines) {
  CMTextBuffer b(64);
  auto set = [&](const char* s) {
    b.Rewind();
    for (char16_t c : U(s)) b.PutChar(c);
    b.PutChar(0);
  };
  struct Case {
    const char* text;
    int32_t lines;
  } cases[] = {{"", 0}, {"one", 1}, {"a\nb", 2}, {"a\n", 2}, {"a\nb\nc", 3}};
  for (const auto& c : cases) {
    set(c.text);
    EXPECT_EQ(b.CountLines(), c.lines) << c.text;
  }
  set("a\nbb\nccc");
  uint16_t out[16];
  uint16_t* end = b.CopyLines(out, 16, 1, 2);
  EXPECT_EQ(Str(out), U("bb\nccc"));
  EXPECT_EQ(end, out + 7);
  b.CopyLines(out, 16, 3, 1);
  EXPECT_EQ(Str(out), u"");
  b.CopyLines(out, 16, 0, 0);
  EXPECT_EQ(Str(out), u"");
  b.CopyLines(out, 3, 0, 3);  // bounded by the output
  EXPECT_EQ(Str(out), U("a\n"));
  // Writes past the capacity are dropped.
  CMTextBuffer small(4);
  for (char16_t c : U("abcdef")) small.PutChar(c);
  EXPECT_EQ(small.CountLines(), 1);
}

}  // namespace
