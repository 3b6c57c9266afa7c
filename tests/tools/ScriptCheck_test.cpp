// The script lint behind `vosktool script check`: a clean script passes, and
// each rule of the script writing guide is caught on the right line.
#include "flow/CMScriptCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/flow/ScriptText.h"

namespace {

// Feeds script texts to the checker and looks at the findings it returns, each a line number and a
// message. Most texts are short bodies that scripttext::Make turns into a full script, while the
// header test damages or hand-writes the header. Messages are matched by a fragment, so their
// wording may grow around it.
std::vector<CMScriptFinding> Check(const std::string& text) {
  return CheckScript(text.data(), static_cast<uint32_t>(text.size()));
}

std::string All(const std::vector<CMScriptFinding>& f) {
  std::string s;
  for (const auto& x : f) s += std::to_string(x.line) + ": " + x.message + "\n";
  return s;
}

// Uses the correct form of things the cases below get wrong: blanks around '=' in an assignment
// but none in a condition, braces alone on their lines, labels 1 and 2 both defined, and an ending
// command in every section.
const char kClean[] =
    "6 0 1\n%n1 = 0\n10\n"
    "@1\n\"the cautions\"\n19 18\n18 0\n2 %n0==1\n{\n19 4\n}\n0\n{\n5 1\n}\n"
    "11 %n1<3\n{\n%n1 = %n1+1\n}\n3 2\n10\n"
    "@2\n8 30\n4\n";

TEST(ScriptCheck, ACleanScriptHasNoFindings) {
  auto f = Check(scripttext::Make(kClean));
  EXPECT_TRUE(f.empty()) << All(f);
}

TEST(ScriptCheck, EachRuleIsReported) {
  // Most bodies open with 10 and @1, so the top is properly ended and the fault sits inside a
  // label.
  struct Case {
    const char* body;
    const char* finding;
  } cases[] = {
      {"10\n@300\n10\n", "past LabelNum 300"},
      {"10\n@1\n\"x\" @2\n10\n", "not the first token"},
      {"10\n@1\n2 1 {\n10\n}\n", "brace on a command line"},
      {"10\n@1\n{ 44\n}\n10\n", "not alone on its line"},
      {"10\n@1\nnote 44\n10\n", "'note' is ignored"},
      {"10\n@1\n19 abc\n10\n", "reads as 0"},
      {"10\n@1\n2 %n0 == 1\n10\n", "no blanks inside"},
      {"10\n@1\n%n5=1\n10\n", "blanks around '='"},
      {"10\n@1\n%n60 = 1\n10\n", "outside its array"},
      {"10\n@1\n%q1 = 1\n10\n", "has no array"},
      {"10\n@1\n19 4\n", "runs off the end"},
      {"10\n@1\n19 4\n18 0\n", "runs off the end"},
      {"6 0 1\n@1\n10\n", "top of the text does not end with command 10"},
      {"10\n@1\n5 7\n", "label 7 is used but never defined"},
      {"10\n@1\n6 40 1\n10\n", "entry 40"},
      {"10\n@1\n}\n10\n", "closes no block"},
      {"10\n@1\n{\n10\n", "still open"},
      {"10\n@1\n10\n@1\n10\n", "defined again"},
      {"10\n@1\n10\n19 4", "no line break"},
      {"10\n@1\n\"a { b\"\n10\n", "brace inside a string"},
      {"10\n@1\n21 \"never closed\n", "not closed"},
  };
  for (const auto& c : cases) {
    auto f = Check(scripttext::Make(c.body));
    EXPECT_NE(All(f).find(c.finding), std::string::npos) << c.body << "\n" << All(f);
  }
}

TEST(ScriptCheck, FindingsNameTheirLine) {
  std::string text = scripttext::Make("10\n@1\n19 abc\n10\n");
  int line = 1;
  // Lines count from 1 over the whole text, header included, so the expected number follows the
  // header's length.
  for (size_t i = 0; i < text.find("19 abc"); ++i) line += text[i] == '\n';
  auto f = Check(text);
  ASSERT_EQ(f.size(), 1u) << All(f);
  EXPECT_EQ(f[0].line, line);
}

TEST(ScriptCheck, HeaderProblems) {
  EXPECT_NE(All(Check("hello")).find("could not be read"), std::string::npos);
  std::string big = scripttext::Make("10\n");
  // "FileSize " is nine characters long, so this overwrites exactly the eight digits after it.
  big.replace(9, 8, "00099999");
  EXPECT_NE(All(Check(big)).find("larger than the file"), std::string::npos);
  std::string harmful = "FileSize 00000183\nLabelNum 300\n10\n";  // 183 loads music
  // Pads the 34 characters to 183, so the declared size is true and the finding concerns the
  // number itself.
  harmful.resize(183, '\n');
  auto f = Check(harmful);
  EXPECT_NE(All(f).find("FileSize value 183 runs command 183"), std::string::npos) << All(f);
}

}  // namespace
