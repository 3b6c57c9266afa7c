// The event voice lists' reader: the tokenizer, a list laid out by hand, the
// bank numbering, the hold list, the curve and mark scans, and damaged texts.
#include "sound/CMEventLists.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Every result of the tokenizer over text, a token as its text and a line or
// text end as "|" or "$".
std::vector<std::string> Tokens(const std::string& text, int32_t size) {
  std::vector<std::string> out;
  char token[kEventTokenSize];
  int32_t at = 0;
  for (int guard = 0; guard < 100; ++guard) {
    const int32_t r = ReadEventListToken(text.c_str(), &at, size, token);
    out.push_back(r == kEventToken ? std::string(token) : r == kEventLineEnd ? "|" : "$");
    if (r == kEventTextEnd) break;
  }
  return out;
}

TEST(EventListToken, SeparatorsLineEndsQuotesAndTheTextsEnd) {
  using V = std::vector<std::string>;
  const std::string longToken(300, 'x');
  const struct {
    const char* what;
    std::string text;
    V tokens;
  } cases[] = {
      {"LF", "a b\nc", {"a", "b", "|", "c", "$"}},
      {"CR LF", "a b\r\nc", {"a", "b", "|", "c", "$"}},
      {"a lone CR swallows a character", "a\rXb", {"a", "|", "b", "$"}},
      {"a CR last", "a\r", {"a", "|", "$"}},
      {"blanks, tabs and commas", " ,\t a,b\t,c ", {"a", "b", "c", "$"}},
      {"a blank line", "a\n\nb", {"a", "|", "|", "b", "$"}},
      {"quotes kept, escapes turned", "\"x\\ny\\r\" z", {"\"x\ny\r\"", "z", "$"}},
      {"a quote ends its token", "\"a b\"c", {"\"a b\"", "c", "$"}},
      {"an unclosed quote ends at the text's end", "a \"open to\nthe end", {"a", "\"open to\nthe end", "$"}},
      {"a backslash last in a quote", "\"a\\", {"\"a\\", "$"}},
      {"a 300-character token is cut", longToken + " b", {std::string(kEventTokenSize - 1, 'x'), "b", "$"}},
      {"empty", "", {"$"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.text, static_cast<int32_t>(c.text.size())), c.tokens) << c.what;
  // Size -1 runs to the terminator; a bounded size stops short of it.
  EXPECT_EQ(Tokens("a b\nc", -1), (V{"a", "b", "|", "c", "$"}));
  EXPECT_EQ(Tokens("abc def", 2), (V{"ab", "$"}));
  // A position at or past the end, or before the start.
  char token[kEventTokenSize];
  int32_t at = 9;
  EXPECT_EQ(ReadEventListToken("abc", &at, 3, token), kEventTextEnd);
  at = -4;
  EXPECT_EQ(ReadEventListToken("abc", &at, 3, token), kEventToken);
  EXPECT_STREQ(token, "abc");
}

TEST(EventListToken, SpeakerCodesCompareThreeCharacters) {
  const std::pair<const char*, int32_t> cases[] = {{"sin", 23},  {"sui", 24},  {"gnm", 27}, {"ruy", 43},  {"gik", 42},
                                                   {"sen", 108}, {"suix", 24}, {"su", 256}, {"SUI", 256}, {"", 256}};
  for (const auto& [code, id] : cases) EXPECT_EQ(SpeakerCodeToId(code), id) << code;
}

// Two banks, three lines, CR LF line ends, laid out by hand.
const char kHandList[] =
    // Line 0 of bank 0 (01_01), speaker "sui" = 24; expression curve: values 0..5.
    "EVM_01_01_sui 10 2 20 3 40 0\r\n"
    // Mouth curve: values 6..9.
    "0 4 30 0\r\n"
    // Detail curve: values 10..13.
    "5 1 0 0\r\n"
    // Two page marks: values 14, 15.
    "15 40\r\n"
    // Mouth end step: value 16.
    "30\r\n"
    // Hold count: value 17.
    "20\r\n"
    // Line 1 of bank 0, an unknown speaker, no curves and no marks.
    "EVM_01_01_xyz\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    // Mouth end -1 (none): value 18; hold 0: value 19.
    "-1\r\n"
    "0\r\n"
    // Line 0 of bank 1 (01_02), speaker "sen" = 108, expression values 20..23;
    // the text ends on its first line.
    "EVM_01_02_sen 0 1 0 0\r\n";

TEST(EventLists, AListLaidOutByHand) {
  CMEventLists lists;
  lists.Parse(kHandList, static_cast<int32_t>(sizeof kHandList - 1));
  ASSERT_EQ(lists.GetBankCount(), 2);
  ASSERT_EQ(lists.GetLineCount(), 3);
  ASSERT_EQ(lists.GetValueCount(), 24);
  EXPECT_EQ(lists.GetBankLineCount(0), 2);
  EXPECT_EQ(lists.GetBankLineCount(1), 1);
  const int16_t values[] = {10, 2, 20, 3, 40, 0, 0, 4, 30, 0, 5, 1, 0, 0, 15, 40, 30, 20, -1, 0, 0, 1, 0, 0};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(lists.GetValues()[i], values[i]) << "value " << i;
  const struct {
    int32_t bank, line;
    EventLine want;
  } cases[] = {
      {0, 0, {0, 6, 10, 14, 2, 20, 30, 24}},
      {0, 1, {-1, -1, -1, -1, 0, 0, -1, 256}},
      {1, 0, {20, -1, -1, -1, 0, 0, -1, 108}},
  };
  for (const auto& c : cases) {
    const EventLine* e = lists.Find(c.bank, c.line);
    ASSERT_NE(e, nullptr) << c.bank << "/" << c.line;
    EXPECT_EQ(e->expression, c.want.expression) << c.bank << "/" << c.line;
    EXPECT_EQ(e->mouth, c.want.mouth) << c.bank << "/" << c.line;
    EXPECT_EQ(e->detail, c.want.detail) << c.bank << "/" << c.line;
    EXPECT_EQ(e->marks, c.want.marks) << c.bank << "/" << c.line;
    EXPECT_EQ(e->markCount, c.want.markCount) << c.bank << "/" << c.line;
    EXPECT_EQ(e->hold, c.want.hold) << c.bank << "/" << c.line;
    EXPECT_EQ(e->mouthEnd, c.want.mouthEnd) << c.bank << "/" << c.line;
    EXPECT_EQ(e->speaker, c.want.speaker) << c.bank << "/" << c.line;
  }
  // Outside the banks and the lists.
  EXPECT_EQ(lists.Find(0, 2), nullptr);
  EXPECT_EQ(lists.Find(1, 1), nullptr);
  EXPECT_EQ(lists.Find(0, -1), nullptr);
  EXPECT_EQ(lists.Find(2, 0), nullptr);
  EXPECT_EQ(lists.Find(108, 0), nullptr);
  EXPECT_EQ(lists.GetBankLineCount(-1), 0);

  // The same list with LF line ends parses the same.
  std::string lf = kHandList;
  for (size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  CMEventLists other;
  other.Parse(lf.c_str(), static_cast<int32_t>(lf.size()));
  ASSERT_EQ(other.GetLineCount(), 3);
  ASSERT_EQ(other.GetValueCount(), 24);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(other.GetValues()[i], values[i]) << "LF value " << i;
  EXPECT_EQ(other.Find(0, 0)->markCount, 2);
  EXPECT_EQ(other.Find(0, 0)->hold, 20);
}

// Banks are numbered by their order in the list, not by their names.
TEST(EventLists, BanksCountByChangesOfTheLineIds) {
  const struct {
    const char* what;
    const char* text;
    std::vector<int32_t> lines;  // lines of each bank
    int32_t values;
  } cases[] = {
      {"consecutive ids of two banks", "EVM_01_01_sui\nEVM_01_02_sui\nEVM_01_02_yui\n", {1, 2}, 0},
      {"a repeated bank name", "EVM_01_01_a\nEVM_02_01_a\nEVM_01_01_a\n", {1, 1, 1}, 0},
      {"the speaker is not the bank", "EVM_01_01_sui EVM_01_01_yui EVM_01_01_rii", {3}, 0},
      {"\"EVM\" alone", "EVM 5 6\nEVM\n7", {2}, 3},
      {"a short id and a long one", "EVM_0 1\nEVM_0\nEVM_01_01_sui", {2, 1}, 1},
      {"values before the first id", "1 2 3\n4\nEVM_01_01_sui 9", {1}, 1},
      {"no line id", "1 2 3\n", {}, 0},
      {"a quoted token is a value of 0", "EVM_01_01_sui \"10\" 20", {1}, 2},
  };
  for (const auto& c : cases) {
    CMEventLists lists;
    lists.Parse(c.text, static_cast<int32_t>(std::string(c.text).size()));
    ASSERT_EQ(lists.GetBankCount(), static_cast<int32_t>(c.lines.size())) << c.what;
    for (size_t b = 0; b < c.lines.size(); ++b)
      EXPECT_EQ(lists.GetBankLineCount(static_cast<int32_t>(b)), c.lines[b]) << c.what << " bank " << b;
    EXPECT_EQ(lists.GetValueCount(), c.values) << c.what;
  }
  CMEventLists lists;
  lists.Parse("EVM 1\nEVM_01_01_s\nEVM_01_01_yui \"10\" -7x 2", -1);
  EXPECT_EQ(lists.GetLine(0)->speaker, 256) << "a short id's speaker reads zeros";
  EXPECT_EQ(lists.GetLine(1)->speaker, 256);
  EXPECT_EQ(lists.GetLine(2)->speaker, 25);
  EXPECT_EQ(lists.GetValues()[1], 0) << "quoted";
  EXPECT_EQ(lists.GetValues()[2], -7) << "the first other character ends the number";
  lists.Parse("EVM_01_01_sui 70000 -70000 99999999999", -1);
  EXPECT_EQ(lists.GetValues()[0], static_cast<int16_t>(70000 & 0xFFFF)) << "modulo 2^16";
  EXPECT_EQ(lists.GetValues()[1], static_cast<int16_t>(-70000 & 0xFFFF));
}

TEST(EventLists, CurveScans) {
  CMEventLists lists;
  lists.Parse(kHandList, static_cast<int32_t>(sizeof kHandList - 1));
  // The expression curve 10 2 20 3 40 0; the terminator's step is never
  // compared.
  const struct {
    int32_t counter, value;
    bool ended;
  } cases[] = {{0, 0, false}, {9, 0, false}, {10, 2, false}, {19, 2, false}, {20, 3, true}, {5000, 3, true}};
  for (const auto& c : cases) {
    bool ended = false;
    EXPECT_EQ(lists.ScanCurve(0, c.counter, &ended), c.value) << c.counter;
    EXPECT_EQ(ended, c.ended) << c.counter;
  }
  bool ended = true;
  EXPECT_EQ(lists.ScanCurve(-1, 50, &ended), 0);
  EXPECT_FALSE(ended) << "no curve";
  // A curve starting on its terminator gives 0 and ends.
  EXPECT_EQ(lists.ScanCurve(4, 50, &ended), 0);
  EXPECT_TRUE(ended);

  // Marks 15 and 40 at counter and counter + 1.
  const EventLine& line = *lists.Find(0, 0);
  for (int32_t counter : {14, 15, 39, 40}) EXPECT_TRUE(lists.IsMarked(line, counter)) << counter;
  for (int32_t counter : {13, 16, 38, 41, -1}) EXPECT_FALSE(lists.IsMarked(line, counter)) << counter;
  EXPECT_FALSE(lists.IsMarked(*lists.Find(0, 1), 0)) << "no marks";
}

TEST(EventLists, ScansStopAtTheEndOfTheValues) {
  // The last curve is not terminated: it runs on into the values after it
  // and ends with them (ASan sees any read past them).
  CMEventLists lists;
  const char text[] = "EVM_01_01_sui 1 2\n3 4 5\n\n7 8";
  lists.Parse(text, static_cast<int32_t>(sizeof text - 1));
  ASSERT_EQ(lists.GetValueCount(), 7);
  const EventLine& e = *lists.GetLine(0);
  bool ended = false;
  EXPECT_EQ(lists.ScanCurve(e.expression, 4, &ended), 4) << "(3, 4) from the mouth's values";
  EXPECT_FALSE(ended) << "(5, 7)'s step is past the counter";
  EXPECT_EQ(lists.ScanCurve(e.expression, 10000, &ended), 7);
  EXPECT_TRUE(ended) << "the last value has no pair";
  EXPECT_EQ(lists.ScanCurve(e.mouth, 10000, &ended), 7);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(lists.IsMarked(e, 0) == false) << "marks never counted";
  EXPECT_EQ(e.markCount, 0) << "the marks' line never ended";
  // 800 pairs at most: the 800th value is given and the scan does not end.
  std::string many = "EVM_01_01_sui";
  for (int i = 1; i <= 900; ++i) many += " " + std::to_string(i) + " " + std::to_string(i);
  lists.Parse(many.c_str(), static_cast<int32_t>(many.size()));
  EXPECT_EQ(lists.ScanCurve(0, 2000, &ended), 800);
  EXPECT_FALSE(ended);
}

TEST(EventLists, TheHoldListSetsHoldsOverAllLinesInOrder) {
  CMEventLists lists;
  lists.Parse(kHandList, static_cast<int32_t>(sizeof kHandList - 1));
  const char holds[] =
      "7\r\n"  // before the first id: ignored
      "EVM_01_01_sui 11\r\n"
      "EVM_01_01_xyz\r\n"
      "12 13\r\n"                // the last value wins
      "EVM_01_02_sen \"x\"\r\n"  // quoted: 0
      "EVM_09_09_sui 99\r\n";    // past the records: ignored
  lists.ParseHolds(holds, static_cast<int32_t>(sizeof holds - 1));
  EXPECT_EQ(lists.GetLine(0)->hold, 11);
  EXPECT_EQ(lists.GetLine(1)->hold, 13);
  EXPECT_EQ(lists.GetLine(2)->hold, 0);
  EXPECT_EQ(lists.GetLine(0)->mouthEnd, 30) << "nothing else changes";
  CMEventLists none;
  none.ParseHolds(holds, static_cast<int32_t>(sizeof holds - 1));
  EXPECT_TRUE(none.IsEmpty());
  none.Parse(nullptr, 0);
  EXPECT_TRUE(none.IsEmpty());
}

}  // namespace
