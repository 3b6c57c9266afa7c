// The interpreter: expressions and their quirks, argument slots, variables,
// strings, labels, blocks, the header, and the bounds on everything the text
// can name.
#include "flow/CMScript.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "ScriptText.h"

namespace {

using scripttext::Make;
using scripttext::Recorder;

// Pairs an expression text with the 32-bit result Eval must give for it; both expression tables
// below use it.
struct ExprCase {
  const char* expr;
  int32_t value;
};

// && does not bind tighter than ||: 1||0&&0 is taken as (1||0)&&0 and gives 0. A sign right after
// an operator leaves an empty operand that counts as zero, so 3*-2 runs as 3*0 = 0, then 0-2 = -2.
// Fractions are cut from each number before the arithmetic, which makes 0.5+0.5 come to 0+0.
TEST(ScriptExpression, EvaluatesLeftToRightWithItsQuirks) {
  const ExprCase cases[] = {
      {"2*3+4", 10},       {"10/3", 3},     {"-7/2", -3},       {"1+2==3", 1},   {"1<2&&0", 0},
      {"-1||0", 0},        {"(1+2)*3", 6},  {"3*(1+2)", 9},     {"3*-2", -2},    {"7>=7", 1},
      {"2!=2", 0},         {"1||0&&0", 0},  {"5>3||0", 1},      {"2.75", 2},     {"@15", 15},
      {"&15", 15},         {"$15", 15},     {"12", 12},         {"", 0},         {"((4))", 4},
      {"2*3*4", 24},       {"1-2-3", -4},   {"4>3<1", 0},       {"0.5+0.5", 0},
  };
  Recorder r;
  for (const auto& c : cases) EXPECT_EQ(r.Eval(c.expr), c.value) << c.expr;
}

// The scan has to move past characters it gives no meaning to, or Eval would not return. A value
// already read survives a trailing = (5= stays 5), while a letter after a digit brings the result
// to 0 (2x3, 1e3).
TEST(ScriptExpression, StrayCharactersCountAsZeroAndNeverHang) {
  const ExprCase cases[] = {
      {"a", 0}, {"=", 0}, {"!", 0}, {"|", 0}, {"1e3", 0}, {"5=", 5}, {"2x3", 0}, {"&", 0}, {"%", 0}, {"3|4", 7},
  };
  Recorder r;
  for (const auto& c : cases) EXPECT_EQ(r.Eval(c.expr), c.value) << c.expr;
}

TEST(ScriptExpression, DivisionByZeroAndOverflowWrap) {
  Recorder r;
  // A zero divisor yields 0 instead of reaching the machine's division.
  EXPECT_EQ(r.Eval("7/0"), 0);
  EXPECT_EQ(r.Eval("2147483647+1"), INT32_MIN);
  EXPECT_EQ(r.Eval("65536*65536"), 0);
  // Long literals keep their low 32 bits: 99999999999 - 23 * 4294967296 = 1215752191.
  EXPECT_EQ(r.Eval("99999999999"), static_cast<int32_t>(99999999999ULL & 0xFFFFFFFF));
  r.SetVariable("l0", INT32_MIN);
  // The divisor is written (0-1) because a bare -1 after the slash would be read as an empty
  // operand followed by a subtraction. INT32_MIN / -1 does not fit in 32 bits and is undefined in
  // plain C++, so the wrapped result must be kept here.
  EXPECT_EQ(r.Eval("%l0/(0-1)"), INT32_MIN);
  EXPECT_EQ(r.Eval("0-%l0"), INT32_MIN);
}

// Each letter stores at its own width, so a read returns the narrowed value: c keeps a signed byte
// (300 - 256 = 44, 255 becomes -1), n a signed 16-bit number (70000 - 65536 = 4464, 40000 - 65536
// = -25536), and b turns a nonzero value into 1. Indices such as c511, b255, s15 and l15 are the
// last valid ones.
TEST(ScriptVariables, StoreAndReadBackByType) {
  struct Case {
    const char* name;
    int32_t stored;
    char letter;
    int32_t index;
    int32_t read;
  } cases[] = {
      {"c3", 300, 'c', 3, 44},        {"b5", 5, 'b', 5, 1},         {"f7", 7, 'f', 7, 7},
      {"n1", 70000, 'n', 1, 4464},    {"n2", 40000, 'n', 2, -25536}, {"s15", -2, 's', 15, -2},
      {"l15", INT32_MIN, 'l', 15, INT32_MIN}, {"c511", 255, 'c', 511, -1}, {"b255", -1, 'b', 255, 1},
  };
  Recorder r;
  for (const auto& c : cases) {
    r.SetVariable(c.name, c.stored);
    EXPECT_EQ(r.GetVariable(c.letter, c.index), c.read) << c.name;
  }
}

TEST(ScriptVariables, OutOfRangeAndUnknownNamesAreIgnored) {
  Recorder r;
  // The first six names are each one past the last index of their letter; then come an unknown
  // letter, an index too big for 32 bits, and no name at all.
  const char* names[] = {"n60", "b256", "c512", "s16", "f32", "l16", "x0", "n99999999999", ""};
  for (const char* name : names) r.SetVariable(name, 9);
  EXPECT_EQ(r.GetVariable('n', 60), 0);
  EXPECT_EQ(r.GetVariable('x', 0), 0);
  EXPECT_EQ(r.GetVariable('n', -1), 0);
  EXPECT_EQ(r.Eval("%n60+%b256+%c512+%s16+%f32+%l16+%q1"), 0);
  // Reads all n slots back, since a rejected index that wrapped or was clamped would have left its
  // 9 in one of them.
  for (int i = 0; i < 60; ++i) EXPECT_EQ(r.GetVariable('n', i), 0);
}

TEST(ScriptArguments, FillTheIntegerFloatAndStringSlots) {
  Recorder r;
  r.LoadText(Make("%n3 = 7\n"
                  "40 12 %n3 2.75 @15 1+2 -12.5\n"
                  "41 \"a, b\nc\\nd\\q\" 5\n"));
  r.RunToEnd();
  ASSERT_EQ(r.log.size(), 2u);
  const auto& a = r.log[0];
  EXPECT_EQ(a.opcode, 40);
  // The integer slots hold evaluated expressions: %n3 gives the variable's 7, and 1+2 gives 3.
  EXPECT_EQ(a.ints, (std::vector<int32_t>{12, 7, 2, 15, 3, -12}));
  // The float slots are read from the digits of the token's text, not from its evaluated value:
  // %n3 gives 3 and not 7, and 1+2 gives 12 because the digits run together. A command that wants
  // a variable or a sum must therefore use the integer slot.
  EXPECT_EQ(a.floats, (std::vector<float>{12.0f, 3.0f, 2.75f, 15.0f, 12.0f, -12.5f}));
  const auto& b = r.log[1];
  ASSERT_EQ(b.strings.size(), 2u);
  // The escape \n becomes a line break, while the unknown escape \q keeps its backslash.
  EXPECT_EQ(b.strings[0], "a, b\nc\nd\\q");  // one argument across the comma and the line break
  EXPECT_EQ(b.ints[1], 5);
  // A string leaves the other slots of its index as the previous command set them.
  EXPECT_EQ(b.ints[0], 12);
  EXPECT_EQ(b.floats[0], 12.0f);
}

TEST(ScriptArguments, ExtraArgumentsAreDroppedAndMissingOnesKeepOldValues) {
  // Builds command 42 with the arguments 1 to 25, five more than there are slots, so slot i holds
  // i + 1 and the last slot, 19, holds 20.
  std::string many = "42";
  for (int i = 1; i <= 25; ++i) many += " " + std::to_string(i);
  Recorder r;
  r.LoadText(Make(many + "\n43 99\n"));
  r.RunToEnd();
  ASSERT_EQ(r.log.size(), 2u);
  ASSERT_EQ(r.log[0].ints.size(), 20u);
  EXPECT_EQ(r.log[0].ints[19], 20);
  EXPECT_EQ(r.GetIntArg(1), 2);  // command 43 gave one argument; slot 1 is still 42's
}

// A last line without its line break is not executed; bare words are
// skipped, but a later number on their line runs.
TEST(ScriptStatements, OnlyWholeLinesRunAndBareWordsAreSkipped) {
  const struct {
    const char* what;
    const char* text;
    int32_t opcode;
    std::vector<int32_t> ints;
  } cases[] = {
      {"last line without a line break", "44 1\n45 2", 44, {1}},
      {"bare words, then a number", "note this 47 5\n\"comment 48\"\n", 47, {5}},
  };
  for (const auto& c : cases) {
    Recorder r;
    r.LoadText(Make(c.text));
    r.RunToEnd();
    ASSERT_EQ(r.log.size(), 1u) << c.what;
    EXPECT_EQ(r.log[0].opcode, c.opcode) << c.what;
    EXPECT_EQ(r.log[0].ints, c.ints) << c.what;
    EXPECT_EQ(r.GetThreadState(), CMScript::kStopped) << c.what;
  }
}
TEST(ScriptStatements, LabelsStopOneInterpretAndExecutionFallsThrough) {
  Recorder r;
  r.LoadText(Make("44\n@1\n45\n@2\n46\n"));
  // This run starts at the top of the text and ends at @1, after command 44.
  r.Interpret();
  ASSERT_EQ(r.log.size(), 1u);
  EXPECT_EQ(r.GetThreadState(), CMScript::kStopped);
  // A label's offset lies just behind its token, so the next Interpret goes on with 45 and does
  // not stop at the same label again.
  EXPECT_EQ(r.GetPc(), r.LabelOffset(1));
  r.Interpret();
  ASSERT_EQ(r.log.size(), 2u);
  EXPECT_EQ(r.log[1].opcode, 45);
  r.Interpret();
  EXPECT_EQ(r.log.back().opcode, 46);
}

TEST(ScriptStatements, CommandStopsInterpretAfterItsLine) {
  Recorder r;
  // The stop takes effect once the line of 45 is done: 45 is in the log, and 46 waits for the next
  // Interpret.
  r.stopOn = 45;
  r.LoadText(Make("44\n45\n46\n"));
  r.Interpret();
  ASSERT_EQ(r.log.size(), 2u);
  r.Interpret();
  EXPECT_EQ(r.log.back().opcode, 46);
}

TEST(ScriptStatements, AssignmentWithoutBlanksReadsTheFollowingTokens) {
  Recorder r;
  r.LoadText(Make("%n5=1\n9\n3\n%n6 = 2*3\n"));
  r.RunToEnd();
  // Without blanks, %n5=1 is a single token, and line breaks do not end the search for the two
  // tokens that follow.
  EXPECT_EQ(r.GetVariable('n', 5), 3);  // "9" was skipped as the middle token, "3" evaluated
  EXPECT_EQ(r.GetVariable('n', 6), 6);
  // The 9 and the 3 were used up by the assignment, so neither ran as a command.
  EXPECT_TRUE(r.log.empty());
}

TEST(ScriptHeader, LabelsAreFoundOnlyAtLineStartsAndUndefinedOnesLeadToTheEnd) {
  Recorder r;
  r.LoadText(Make("@3\n44 @4\n@299\n@300\n@3\n"));
  EXPECT_EQ(r.GetLabelCount(), 300);
  EXPECT_EQ(r.LabelOffset(4), r.GetLength());  // not at a line start
  EXPECT_EQ(r.LabelOffset(7), r.GetLength());  // never defined
  EXPECT_EQ(r.LabelOffset(300), r.GetLength());
  EXPECT_EQ(r.LabelOffset(-1), r.GetLength());
  EXPECT_LT(r.LabelOffset(299), r.GetLength());
  // The text ends in "@3" and a line break, so the offset just behind the label is the last byte.
  EXPECT_EQ(r.LabelOffset(3), static_cast<int32_t>(r.text.size()) - 1);  // the last occurrence wins
  EXPECT_EQ(r.GetEntry(0), 0);
}

TEST(ScriptHeader, FileSizeBoundsTheScanAndCannotReachPastTheBuffer) {
  Recorder r;
  std::string text = Make("44\n45\n");
  std::string cut = text.substr(0, text.size() - 3);  // "45\n" is beyond FileSize
  r.text = text;
  // Make writes the full length into the header, but Load is told of three bytes fewer; the script
  // must end at the smaller of the two.
  r.Load(r.text.data(), static_cast<uint32_t>(r.text.size()) - 3);
  EXPECT_EQ(r.GetLength(), static_cast<int32_t>(cut.size()));
  r.RunToEnd();
  ASSERT_EQ(r.log.size(), 1u);

  Recorder small;
  small.LoadText(Make("44\n"));
  // The digits start at offset 9, behind "FileSize ", and are eight wide, so the replacement
  // shifts nothing else.
  small.text.replace(9, 8, "00000010");
  small.Load(small.text.data(), static_cast<uint32_t>(small.text.size()));
  EXPECT_EQ(small.GetLength(), 0);  // the LabelNum keyword lies past it: empty script
}

TEST(ScriptHeader, UnreadableHeadersGiveAnEmptyScript) {
  const char* texts[] = {"", "FileSize", "FileSize abc\nLabelNum 3\n", "FileSize 00000040\nLabelNum x\n44\n",
                         "FileSize 00000020\n"};
  for (const char* t : texts) {
    Recorder r;
    r.LoadText(t);
    EXPECT_EQ(r.GetLength(), 0) << t;
    EXPECT_EQ(r.GetLabelCount(), 0) << t;
    r.Interpret();
    EXPECT_TRUE(r.AtEnd());
    EXPECT_TRUE(r.log.empty());
  }
}

TEST(ScriptHeader, HeaderNumbersRunAsCommandsFromTheTop) {
  // Records each opcode itself, because Recorder's own log leaves out the numbers of the header;
  // returning 0 lets the run go on.
  struct Probe : Recorder {
    uint32_t ExecCommand() override {
      seen.push_back(GetOpcode());
      return 0;
    }
    std::vector<int32_t> seen;
  } r;
  r.LoadText(Make("44\n"));
  r.RunToEnd();
  // Execution starts at offset 0, where FileSize and LabelNum are skipped as bare words and the
  // numbers after them run as opcodes.
  EXPECT_EQ(r.seen, (std::vector<int32_t>{static_cast<int32_t>(r.text.size()), 300, 44}));
}

TEST(ScriptTokens, LongTokensAreCutAndUnclosedStringsEndWithTheText) {
  char out[CMScript::kTokenSize];
  std::string longWord(600, 'x');
  int32_t pc = 0;
  EXPECT_EQ(CMScript::NextToken(longWord.data(), &pc, static_cast<int32_t>(longWord.size()), out), CMScript::kToken);
  // The token is cut to 255 characters plus the terminator, yet the position passes all 600, so
  // the rest does not come back as a second token.
  EXPECT_EQ(std::string(out), std::string(255, 'x'));
  EXPECT_EQ(pc, 600);

  std::string open = "\"never closed, and long " + std::string(400, 'y');
  pc = 0;
  EXPECT_EQ(CMScript::NextToken(open.data(), &pc, static_cast<int32_t>(open.size()), out), CMScript::kToken);
  EXPECT_EQ(std::strlen(out), 255u);
  EXPECT_EQ(pc, static_cast<int32_t>(open.size()));

  std::string crlf = "a\r\nb";
  pc = 1;
  // CR and LF count as one line end, moving the position from 1 to 3.
  EXPECT_EQ(CMScript::NextToken(crlf.data(), &pc, 4, out), CMScript::kLineEnd);
  EXPECT_EQ(pc, 3);
  pc = 1;  // a CR as the last byte does not carry the position past the text
  EXPECT_EQ(CMScript::NextToken(crlf.data(), &pc, 2, out), CMScript::kLineEnd);
  EXPECT_EQ(pc, 2);
  pc = 0;
  // A quote and a backslash, then the end: the escape has no second character and must not read
  // beyond the limit of 2.
  std::string quoted = "\"\\";
  EXPECT_EQ(CMScript::NextToken(quoted.data(), &pc, 2, out), CMScript::kToken);
  EXPECT_EQ(std::string(out), "\"\\");
}

TEST(ScriptBlocks, SkipBlockEndsJustAfterTheMatchingBrace) {
  Recorder r;
  r.LoadText(Make("{{}}x\n"));
  // The body is six characters long, so this is the offset of the outer opening brace.
  int32_t start = r.GetLength() - 6;
  r.SetPc(0, start);
  // The argument is the number of braces still to be opened: 1 when starting on the outer brace, 0
  // when already behind it.
  r.SkipBlock(1);
  EXPECT_EQ(r.text[r.GetPc()], 'x');
  r.SetPc(0, start + 1);  // already inside the outer block
  r.SkipBlock(0);
  EXPECT_EQ(r.text[r.GetPc()], 'x');
}

TEST(ScriptBlocks, PushesAreBoundedAndExtraClosesIgnored) {
  Recorder r;
  std::string body;
  for (int i = 0; i < 40; ++i) body += "{\n";
  r.LoadText(Make(body + "}\n}\n"));
  r.RunToEnd();
  // Pushes beyond kMaxBlocks are dropped without being counted, so the two closes come straight
  // off the full depth.
  EXPECT_EQ(r.GetBlockDepth(), CMScript::kMaxBlocks - 2);
  Recorder closes;
  closes.LoadText(Make("}\n}\n44\n"));
  closes.RunToEnd();
  EXPECT_EQ(closes.GetBlockDepth(), 0);
  ASSERT_EQ(closes.log.size(), 1u);
}

TEST(ScriptBlocks, CallFramesUnwindAndReturn) {
  Recorder r;
  r.LoadText(Make("44\n"));
  // 100 and 150 only mark positions; nothing is interpreted here. The call frame keeps the
  // position at its push, and popping it also discards the plain and loop blocks above it.
  r.SetPc(0, 100);
  r.PushBlock(CMScript::kBlockCall);
  r.SetPc(0, 150);
  r.PushBlock(CMScript::kBlockPlain);
  r.PushBlock(CMScript::kBlockLoop);
  r.PopBlock(CMScript::kBlockCall);
  EXPECT_EQ(r.GetBlockDepth(), 0);
  EXPECT_EQ(r.GetPc(), 100);
}

TEST(ScriptEntries, OutOfRangeEntriesAreIgnored) {
  Recorder r;
  r.LoadText(Make("@5\n44\n"));
  r.SetEntry(32, 5);
  r.SetEntry(-1, 5);
  // 31 is the last valid entry.
  r.SetEntry(31, 5);
  r.JumpToEntry(31);
  EXPECT_EQ(r.GetPc(), r.LabelOffset(5));
  EXPECT_EQ(r.GetThreadState(), CMScript::kEntered);
  r.SetPc(0, 0);
  r.JumpToEntry(32);
  EXPECT_EQ(r.GetPc(), 0);
  r.JumpToEntry(0);  // entries start at label 0, which is undefined here
  EXPECT_TRUE(r.AtEnd());
}

}  // namespace
