// UTF-16 message text: measuring, assignment, template filling, UTF-8.
#include "core/CMWString.h"

#include "core/CMMessageArg.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Units = std::vector<uint16_t>;

// Takes the length from GetLength instead of searching for a 0, because a code's parameter may
// itself be 0 and would cut the comparison short.
Units TextOf(const CMWString &s) { return Units(s.GetText(), s.GetText() + s.GetLength()); }

// With minDigits 0 no padding is produced, so the default pad value does not show up in the
// expected texts.
CMMessageArg Number(int32_t value, uint8_t minDigits = 0, uint16_t pad = 15)
{
    CMMessageArg a;
    a.Init();
    a.SetNumber(value, minDigits);
    a.SetPadChar(pad);
    return a;
}

CMMessageArg Ascii(const char *text)
{
    CMMessageArg a;
    a.Init();
    a.SetString(text);
    return a;
}

CMMessageArg Wide(const uint16_t *text)
{
    CMMessageArg a;
    a.Init();
    a.SetText(text);
    return a;
}

TEST(CMWStringLength, CountsCodesWithTheirParameter)
{
    struct Case { Units text; int32_t length; };
    const Case cases[] = {
        {{0x41, 4, 0, 0x42, 0}, 4},     // the 0 after code 4 is its parameter
        {{5, 0, 0}, 2},
        {{0x41, 0x42, 0}, 2},
        {{0}, 0},
    };
    // Codes 4 and 5 each take the next unit as a parameter, whatever its value. In {5, 0, 0} the
    // first 0 belongs to the code and the second ends the text, which gives 2.
    for (const Case &c : cases) EXPECT_EQ(CMWString::Length(c.text.data()), c.length);
    EXPECT_EQ(CMWString::Length(nullptr), 0);
}

TEST(CMWStringLength, StopsAtTheBoundEvenInsideACode)
{
    // Code 4 as the last unit of a buffer: its parameter lies outside.
    const uint16_t buffer[] = {0x41, 0x42, 4};
    // A code whose parameter would lie past the bound is not counted, so the result is 2 and a
    // caller copying that many units never gets half a code.
    EXPECT_EQ(CMWString::Length(buffer, 3), 2);
    const uint16_t unterminated[] = {0x41, 0x42, 0x43};
    EXPECT_EQ(CMWString::Length(unterminated, 3), 3);
}

TEST(CMWStringAssign, CapacityIsAtLeast32AndGrowsToFit)
{
    Units forty(40, 0x3042);
    forty.push_back(0);
    CMWString big;
    // Assign returns the address of the terminator, where further text could be appended. The 40
    // units need 41 places with it, more than the minimum of 32.
    uint16_t *end = big.Assign(forty.data());
    EXPECT_EQ(big.GetCapacity(), 41);
    EXPECT_EQ(big.GetLength(), 40);
    EXPECT_EQ(end, big.GetText() + 40);
    EXPECT_EQ(*end, 0);

    Units ten(10, 0x41);
    ten.push_back(0);
    CMWString small;
    small.Assign(ten.data());
    EXPECT_EQ(small.GetCapacity(), 32);

    // A later text that fits reuses the buffer.
    const uint16_t *before = big.GetText();
    big.Assign(ten.data());
    EXPECT_EQ(big.GetText(), before);
    EXPECT_EQ(big.GetCapacity(), 41);
    EXPECT_EQ(TextOf(big), Units(10, 0x41));
}

TEST(CMWStringAssign, SelfAssignmentAndCopiesStayIntact)
{
    Units forty(40, 0x61);
    forty.push_back(0);
    CMWString s;
    s.Assign(forty.data());
    // The source lies inside the buffer being written, so Assign must cope with overlap and must
    // not release or clear the old text before copying. Dropping 5 of 40 units leaves 35.
    s.Assign(s.GetText() + 5);     // a tail of its own text
    EXPECT_EQ(TextOf(s), Units(35, 0x61));

    CMWString copy(s);
    // Each string needs a buffer of its own; with a shared one, changing or destroying one string
    // would affect the other.
    EXPECT_NE(copy.GetText(), s.GetText());
    EXPECT_EQ(TextOf(copy), TextOf(s));
    CMWString assigned;
    assigned = copy;
    EXPECT_EQ(TextOf(assigned), TextOf(s));
}

TEST(CMWStringAssign, ReserveKeepsTheText)
{
    const uint16_t text[] = {0x41, 0x42, 0};
    CMWString s;
    s.Assign(text);
    // 100 exceeds the minimum capacity of 32, so the text has to move into a larger buffer. The
    // smaller request below must not shrink it again.
    s.Reserve(100);
    EXPECT_EQ(s.GetCapacity(), 100);
    EXPECT_EQ(TextOf(s), (Units{0x41, 0x42}));
    s.Reserve(10);
    EXPECT_EQ(s.GetCapacity(), 100);
}

TEST(CMWStringFormat, FillsSlotsFromArguments)
{
    const uint16_t ab[] = {0x3042, 0x3044, 0};
    const uint16_t numberThenText[] = {1, 2, 0};
    const uint16_t textThenNumber[] = {2, 1, 0};
    const uint16_t betweenLetters[] = {0x41, 1, 0x42, 0};
    struct Case {
        const char *name;
        const uint16_t *templ;
        std::vector<CMMessageArg> args;
        Units expected;
    };
    // A float argument has no slot that prints it. The first slot it meets uses it up without
    // output, and the next argument then goes to the next slot.
    CMMessageArg floatArg;
    floatArg.Init();
    floatArg.kind = CMMessageArg::kFloat;
    const Case cases[] = {
        {"padded number and ascii", numberThenText, {Number(7, 3, 0x3000), Ascii("ab")},
         {0x3000, 0x3000, 0xFF17, 0xFF41, 0xFF42}},
        {"negative", numberThenText, {Number(-5)}, {0xFF0D, 0xFF15}},
        {"sign counts as a digit", numberThenText, {Number(-5, 3, 0x3000)}, {0x3000, 0xFF0D, 0xFF15}},
        {"more slots than arguments", numberThenText, {}, {}},
        {"text waits for the text slot", numberThenText, {Wide(ab)}, {0x3042, 0x3044}},
        {"float is used up silently", numberThenText, {floatArg, Wide(ab)}, {0x3042, 0x3044}},
        {"number skips a text slot", textThenNumber, {Number(12)}, {0xFF11, 0xFF12}},
        {"other units copied", betweenLetters, {Number(0)}, {0x41, 0xFF10, 0x42}},
    };
    // Unit 1 is a number slot and unit 2 a text slot. An argument of the other kind is not used up
    // by a slot but waits for a matching one: with slots 2, 1 and only Number(12), the text slot
    // yields nothing and the number slot prints 12. Slots left without an argument vanish.
    for (const Case &c : cases) {
        CMWString s;
        int16_t length = s.Format(c.templ, c.args.data(), int32_t(c.args.size()));
        EXPECT_EQ(TextOf(s), c.expected) << c.name;
        EXPECT_EQ(length, int16_t(c.expected.size())) << c.name;
    }
}

TEST(CMWStringFormat, CodeParametersAreNeitherSlotsNorTheEnd)
{
    // A name break with parameter 0 and a code 5 with parameter 1.
    const uint16_t templ[] = {0x41, 4, 0, 1, 5, 1, 0x42, 0};
    const CMMessageArg args[] = {Number(3)};
    CMWString s;
    // Only the 1 at index 3 is a slot and becomes 0xFF13. The 0 after code 4 and the 1 after code
    // 5 are parameters and are copied unchanged.
    s.Format(templ, args, 1);
    EXPECT_EQ(TextOf(s), (Units{0x41, 4, 0, 0xFF13, 5, 1, 0x42}));
}

TEST(CMWStringFormat, GrowsPastItsFirstBuffer)
{
    Units longText(100, 0x3093);
    longText.push_back(0);
    const uint16_t templ[] = {0x5B, 2, 0x5D, 0};
    const CMMessageArg args[] = {Wide(longText.data())};
    CMWString s;
    // One bracket, 100 units and another bracket make 102, far more than the template's own
    // length, so the buffer must grow while the slot is filled.
    EXPECT_EQ(s.Format(templ, args, 1), 102);
    EXPECT_EQ(s.GetText()[0], 0x5B);
    EXPECT_EQ(s.GetText()[101], 0x5D);
}

TEST(CMWStringFullWidth, Numbers)
{
    struct Case { int32_t value; Units digits; };
    const Case cases[] = {
        {0, {0xFF10}},
        {1234, {0xFF11, 0xFF12, 0xFF13, 0xFF14}},
        {-5, {0xFF0D, 0xFF15}},
        {INT_MAX, {0xFF12, 0xFF11, 0xFF14, 0xFF17, 0xFF14, 0xFF18, 0xFF13, 0xFF16, 0xFF14, 0xFF17}},
        {INT_MIN, {0xFF0D, 0xFF12, 0xFF11, 0xFF14, 0xFF17, 0xFF14, 0xFF18, 0xFF13, 0xFF16, 0xFF14, 0xFF18}},
    };
    for (const Case &c : cases) {
        // Twelve units is the exact need of INT_MIN: a sign, ten digits and the terminator. Its
        // magnitude 2147483648 does not fit in int32_t, so the conversion cannot simply negate the
        // value.
        uint16_t out[12];
        uint16_t *end = CMWString::IntToFullWidth(c.value, out);
        EXPECT_EQ(Units(out, end), c.digits) << c.value;
        EXPECT_EQ(*end, 0);
    }
    uint16_t hex[8];
    // In base 16 the digits become full-width, but the letters stay plain ASCII.
    uint16_t *end = CMWString::UIntToFullWidth(0x1AF, 16, hex);
    EXPECT_EQ(Units(hex, end), (Units{0xFF11, 'a', 'f'}));
}

TEST(CMWStringFullWidth, AsciiConversion)
{
    uint16_t out[32];
    // Most characters shift by 0xFEE0, as 'A' 0x41 to 0xFF21. Exceptions are the comma, which
    // becomes the full stop 0xFF0E, and '*', which becomes 0x00D7. Space and line feed stay as
    // they are, while '!' and '~' are dropped, so 16 characters give 14 units.
    uint16_t *end = CMWString::AppendAsciiFullWidth(out, "Az09 (+-:),.*\n!~");
    EXPECT_EQ(Units(out, end), (Units{0xFF21, 0xFF5A, 0xFF10, 0xFF19, ' ', 0xFF08, 0xFF0B, 0xFF0D, 0xFF1A,
                                      0xFF09, 0xFF0E, 0xFF0E, 0x00D7, '\n'}));
}

TEST(CMWStringUtf8, EncodesOneTwoAndThreeByteUnits)
{
    const uint16_t text[] = {0x41, 0xE9, 0x3042, 0};
    CMWString s;
    s.Assign(text);
    char out[16];
    // The sizes are 1 + 2 + 3 bytes; the terminator is not counted.
    EXPECT_EQ(s.ToUtf8(out, sizeof out), 6u);
    EXPECT_STREQ(out, "A\xC3\xA9\xE3\x81\x82");
}

TEST(CMWStringUtf8, TruncatesAtACharacterBoundaryAndTerminates)
{
    const uint16_t text[] = {0x41, 0x3042, 0x3044, 0};
    CMWString s;
    s.Assign(text);
    struct Case { size_t capacity; const char *expected; };
    const Case cases[] = {
        {1, ""}, {4, "A"}, {5, "A\xE3\x81\x82"}, {7, "A\xE3\x81\x82"}, {8, "A\xE3\x81\x82\xE3\x81\x84"},
    };
    // The terminator is part of the capacity. The first kana needs 1 + 3 + 1 = 5 bytes, so 4
    // leaves only "A", and the second needs 8, so 7 stops after the first.
    for (const Case &c : cases) {
        char out[16];
        // The filler makes a write beyond the capacity visible at out[c.capacity].
        std::memset(out, 'x', sizeof out);
        size_t n = s.ToUtf8(out, c.capacity);
        EXPECT_STREQ(out, c.expected) << c.capacity;
        EXPECT_EQ(n, std::strlen(c.expected));
        EXPECT_EQ(out[c.capacity], 'x') << "wrote past the capacity";
    }
    // A string that was never assigned must still overwrite the old "zz" with a terminator.
    CMWString empty;
    char out[4] = "zz";
    EXPECT_EQ(empty.ToUtf8(out, sizeof out), 0u);
    EXPECT_STREQ(out, "");
}

}  // namespace

TEST(FormatWString, ConvertsToFullWidthAndDropsTheRest)
{
    CMWString s;
    // "#" has no full-width form and vanishes.
    EXPECT_EQ(FormatWString(s, "EM#%d, %d", 173, 4), 8);
    EXPECT_EQ(TextOf(s), (Units{0xFF25, 0xFF2D, 0xFF11, 0xFF17, 0xFF13, 0xFF0E, ' ', 0xFF14}));
    EXPECT_EQ(FormatWString(s, "a!%d", 7), 2);
    EXPECT_EQ(TextOf(s), (Units{0xFF41, 0xFF17}));
    // The previous, longer text had 0xFF11 here, so this shows that the shorter result is
    // terminated anew.
    EXPECT_EQ(s.GetText()[2], 0);
    // A line feed and a space are kept.
    EXPECT_EQ(FormatWString(s, "%s\n%s", "A", "B C"), 5);
    EXPECT_EQ(TextOf(s), (Units{0xFF21, '\n', 0xFF22, ' ', 0xFF23}));
}

TEST(FormatWString, EmptyAndOverlongResults)
{
    CMWString s;
    // Gives the string some text first, so the empty result below has to replace it.
    FormatWString(s, "XYZ");
    EXPECT_EQ(FormatWString(s, "%s", ""), 0);
    ASSERT_NE(s.GetText(), nullptr);
    EXPECT_EQ(s.GetText()[0], 0);
    EXPECT_EQ(FormatWString(s, "#!?"), 0);  // every character dropped
    // 400 characters are cut at 255 (the buffer of 256 with its terminator).
    std::string longText(400, 'Q');
    EXPECT_EQ(FormatWString(s, "%s", longText.c_str()), 255);
    // 'Q' is 0x51, and adding 0xFEE0 gives 0xFF31. Index 254 is the last unit kept.
    EXPECT_EQ(s.GetText()[254], 0xFF31);
    EXPECT_EQ(s.GetText()[255], 0);
}
