// The node script: which node each kind's effect attaches to.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "effects/CMEffectScriptImp.h"
#include "effects/EffectLog.h"
#include "effects/NodeScript.h"
#include "tests/common/LogLines.h"

namespace {

// A ".sc1" text with its header and label 0 before the body.
std::string Script(const std::string& body) {
  std::string rest = "LabelNum 4\n@0\n" + body;
  char head[32];
  std::snprintf(head, sizeof head, "FileSize %08zu\n", rest.size() + 18);
  return head + rest;
}

class NodeScript : public testing::Test {
 protected:
  void SetUp() override {
    CMEffectScript::Set(&db);
    EffectLogLines::Catch();
  }
  void TearDown() override {
    EffectLogLines::Release();
    CMEffectScript::Set(nullptr);
  }
  void Run(const std::string& body) {
    const std::string text = Script(body);
    CMNodeScript script(text.data(), uint32_t(text.size()));
    script.Run(0);
  }
  using EffectLogLines = testutil::LogLines<SetEffectLogSink>;
  static std::vector<std::string>& Logged() { return EffectLogLines::Lines(); }
  CMEffectScriptImp db{nullptr, 0};
};

TEST_F(NodeScript, AnEndAloneLeavesTheRootNodeEverywhere) {
  Run("87\n");
  for (int k = 0; k < 408; ++k) ASSERT_STREQ(db.GetNode(k), "ROOTNODE") << k;
}

TEST_F(NodeScript, AssignmentsTakeEffectInOrderUpToTheEnd) {
  Run("93 5 15\n"
      "93 6 2\n"
      "93 5 16\n"
      "5 7 9\n"
      "50 7 9\n"
      "87\n"
      "93 8 3\n");
  EXPECT_STREQ(db.GetNode(5), "Bip01 R Hand");  // the second assignment holds
  EXPECT_STREQ(db.GetNode(6), "Bip01 Head");
  EXPECT_STREQ(db.GetNode(7), "ROOTNODE");  // opcodes without a handler do nothing
  EXPECT_STREQ(db.GetNode(8), "ROOTNODE");  // after the end
}

TEST_F(NodeScript, PairsOutsideTheTablesAreIgnoredAndLogged) {
  Run("93 500 2\n"
      "93 408 2\n"
      "93 4 40\n"
      "93 4 -1\n"
      "93 407 34\n");  // the text's end ends the run too
  EXPECT_STREQ(db.GetNode(4), "ROOTNODE");
  EXPECT_STREQ(db.GetNode(407), "ken");
  EXPECT_EQ(Logged().size(), 4u);
}

TEST_F(NodeScript, ConditionsAndLoopsSteerTheAssignments) {
  Run("1 0\n"
      "{\n"
      "93 1 2\n"
      "}\n"
      "0\n"
      "{\n"
      "93 2 3\n"
      "}\n"
      "1 1\n"
      "{\n"
      "93 3 4\n"
      "}\n"
      "87\n");
  EXPECT_STREQ(db.GetNode(1), "ROOTNODE");
  EXPECT_STREQ(db.GetNode(2), "Bip01 Neck");
  EXPECT_STREQ(db.GetNode(3), "Bip01 Spine");
}

TEST_F(NodeScript, AScriptThatLoopsForEverStillEnds) {
  Run("93 9 7\n"
      "2 0\n");
  EXPECT_STREQ(db.GetNode(9), "body");
}

TEST_F(NodeScript, AMissingFileRunsNothing) {
  db.SetNode(3, 5);
  db.Init();  // "tesselar/Node.sc1" is not there in the tests
  EXPECT_STREQ(db.GetNode(3), "ROOTNODE");
}

}  // namespace
