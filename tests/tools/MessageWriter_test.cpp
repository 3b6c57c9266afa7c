// Message and font files: the text form's markers and escapes, round trips
// through the file images, and refusals of broken input.
#include <gtest/gtest.h>

#include "tools/writers/FontWriter.h"
#include "tools/writers/MessageWriter.h"

namespace {

using writers::MessageGroups;

TEST(MessageText, MarkersEscapesAndLines) {
  MessageGroups g;
  std::string err;
  // The line break before the next marker belongs to the marker, so "Hi\nthere" keeps only its
  // inner break and the entry followed by a blank line is empty. A backslash keeps the @ that
  // opens a line from being read as a marker.
  ASSERT_TRUE(writers::ParseMessageText("@group 2\n@entry\nBob\\{4}\\{1}Hi\nthere\n@entry\n\n@entry\n\\@x \\\\ é\n"
                                        "@group 5\n@entry\nlast",
                                        &g, &err))
      << err;
  // The highest number sets the count: groups 2 and 5 give six groups, 0 to 5, with those not
  // named left empty.
  ASSERT_EQ(g.size(), 6u);
  EXPECT_TRUE(g[0].empty());
  ASSERT_EQ(g[2].size(), 3u);
  EXPECT_EQ(g[2][0], u"Bob\x04\x01Hi\nthere");
  EXPECT_EQ(g[2][1], u"");
  EXPECT_EQ(g[2][2], u"@x \\ \u00E9");
  EXPECT_EQ(g[5][0], u"last");
  // Formatting and parsing again gives the same groups.
  MessageGroups again;
  ASSERT_TRUE(writers::ParseMessageText(writers::FormatMessageText(g), &again, &err)) << err;
  EXPECT_EQ(again, g);
}

TEST(MessageText, RefusesBrokenText) {
  // In order: text outside an entry, an entry outside a group, group numbers that go down, a group
  // number that is no number, the code 0, a code too large for 16 bits, and a brace left open.
  const char* bad[] = {"text before any entry", "@entry\nno group", "@group 3\n@group 2\n", "@group x\n",
                       "@group 1\n@entry\n\\{0}", "@group 1\n@entry\n\\{70000}", "@group 1\n@entry\n\\{12"};
  for (const char* text : bad) {
    MessageGroups g;
    std::string err;
    EXPECT_FALSE(writers::ParseMessageText(text, &g, &err)) << text;
    EXPECT_FALSE(err.empty());
  }
}

TEST(MessageFile, RoundTripAndBounds) {
  MessageGroups g(4);
  g[0] = {u"a", u"bc"};
  // The emoji takes two UTF-16 units. The empty string beside it must come back as an entry and
  // not vanish, just as the unset group 1 must stay an empty group.
  g[2] = {u"\U0001F600 smile", u""};
  g[3] = {u"three"};
  const auto file = writers::BuildMessageFile(g);
  MessageGroups back;
  std::string err;
  ASSERT_TRUE(writers::ReadMessageFile(file.data(), file.size(), &back, &err)) << err;
  EXPECT_EQ(back, g);
  // Cut inside the last text: no end inside the file.
  EXPECT_FALSE(writers::ReadMessageFile(file.data(), file.size() - 2, &back, &err));
  EXPECT_FALSE(writers::ReadMessageFile(file.data(), 11, &back, &err));
  auto swapped = file;
  // This only damages the file if the two bytes differ.
  std::swap(swapped[0], swapped[4]);
  EXPECT_FALSE(writers::ReadMessageFile(swapped.data(), swapped.size(), &back, &err));
}

TEST(FontFile, RoundTripSortsByCode) {
  writers::FontImage f;
  f.cellWidth = f.cellHeight = 12;
  // The codes are out of order and 0x42 comes twice; the file must hold three glyphs, sorted.
  for (uint16_t code : {uint16_t(0x42), uint16_t(0x20), uint16_t(0xFF10), uint16_t(0x42)}) {
    writers::FontGlyph g;
    g.code = code;
    g.advance = static_cast<uint8_t>(code & 7);
    for (int k = 0; k < 144; ++k) g.pixels.push_back((code + k) & 15);
    f.glyphs.push_back(g);
  }
  const auto file = writers::BuildFontFile(f);
  // Eight bytes of header, three index entries of 4 bytes, and three glyphs of 144 pixels at two
  // to a byte: 8 + 12 + 216 = 236.
  EXPECT_EQ(file.size(), 8u + 3 * 4 + 3 * 72);
  EXPECT_EQ(file[8 + 3], 0x00);  // first index entry: code 0x20
  EXPECT_EQ(file[8 + 2], 0x20);
  // For code 0x20 the first two pixels are 0 and 1, so the byte is 0x10.
  EXPECT_EQ(file[8 + 12 + 4 * 0], ((0x20 + 0) & 15) | ((0x20 + 1) & 15) << 4);  // left pixel low
  writers::FontImage back;
  std::string err;
  ASSERT_TRUE(writers::ReadFontFile(file.data(), file.size(), &back, &err)) << err;
  ASSERT_EQ(back.glyphs.size(), 3u);
  EXPECT_EQ(back.glyphs[1].code, 0x42);
  // Both 0x42 glyphs were given the same pixels, so this holds whichever of them was kept.
  EXPECT_EQ(back.glyphs[1].pixels, f.glyphs[0].pixels);
  EXPECT_FALSE(writers::ReadFontFile(file.data(), file.size() - 1, &back, &err));
  // One byte less than the header.
  EXPECT_FALSE(writers::ReadFontFile(file.data(), 7, &back, &err));
}

}  // namespace
