// vosktool rules: the new player's status and the table dumps, read as a
// reviewer reads them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace {

// Pins down the rules command by its printed text and exit status. Whole lines are compared,
// either as a complete ordered list or by looking for chosen lines in a longer dump whose line
// count is checked as well. Damage and affinity cases compare the entire output, so wording,
// decimals and the final line break all count. Malformed calls are expected to end with status 2.
std::vector<std::string> Lines(const std::string& text) { return testutil::LinesStarting(text, ""); }

// Compares entire lines, so a wanted line is not satisfied by a longer one that merely begins with
// it.
bool Has(const std::vector<std::string>& lines, const std::string& want) {
  for (const std::string& l : lines)
    if (l == want) return true;
  return false;
}

TEST(RulesTool, NewPlayer) {
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules new-player");
  ASSERT_EQ(r.status, 0) << r.out;
  const std::vector<std::string> want = {"hp=100",       "max_hp=100", "stats=20/28/10",  "level=1",
                                         "element=0",    "money=100",  "item.0=68:1:1",   "item.1=1:2:1",
                                         "item.2=2:1:0", "quick.0=1",  "chain_slot.0=0:0"};
  // Vector equality covers order and count too: an extra, missing or moved line fails.
  EXPECT_EQ(Lines(r.out), want);
}

TEST(RulesTool, Dumps) {
  struct Case {
    const char* table;
    size_t lines;
    std::vector<std::string> has;
  } cases[] = {
      {"chains",
       55,
       {"chain 3 category=0 index=3 length=6", "chain 35 category=5 index=0 length=6",
        "chain 54 category=11 index=4 length=6", "chain 49 category=10 index=1 length=10"}},
      {"techniques",
       169,
       {"technique 30 element=0 power=100 rank=6 flag=1", "technique 169 element=1 power=50 rank=1 flag=0"}},
      {"items",
       75,
       {"item 45 stack=1 use=0 model=ear_00.vtr bonus=15/15/0", "item 1 stack=10 use=1 model=heal_00.vtr bonus=0/0/0"}},
      {"drops", 135, {}},
      {"types",
       100 + 148 + 88 + 164,
       {"type 1 hp=100 level=1 stats=20/28/10 element=5 form=0 accessories=0/0 first=1 slots=0,0,0,0,0,0,0,0,0,0,0,0",
        "type 81 hp=0 level=0 stats=0/0/0 element=0 form=0 accessories=0/0 first=131 slots=0,0,0,0,0,0,0,0,0,0,0,0",
        "enemy 2 hp=800 level=1 stats=10/10/10 set=1 exp=60"}},
  };
  // The line count catches lost or added records, while the listed lines sample the values. Drops
  // have no samples here because their lines are checked by prefix below.
  for (const Case& c : cases) {
    const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules dump " + c.table);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto lines = Lines(r.out);
    EXPECT_EQ(lines.size(), c.lines) << c.table;
    for (const std::string& want : c.has) EXPECT_TRUE(Has(lines, want)) << c.table << ": " << want;
  }
  const auto drops = Lines(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules dump drops").out);
  // Must be fatal, since drops[23] would otherwise read past the end of a short dump.
  ASSERT_GE(drops.size(), 24u);
  // Records are numbered from 1, so drop 24 is at index 23. Searching backwards from position 0
  // can match nowhere but the start, which makes this a prefix test; the rewards after the first
  // are left unchecked.
  EXPECT_EQ(drops[23].rfind("drop 24 rolls=2 money=25 money_chance=100 iron=1 iron_chance=100 rewards=1:2,", 0), 0u);
  const auto all = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules dump");
  // With no table named, all five are dumped: 55 + 169 + 75 + 135 + 500 = 934 lines. A change in a
  // table's size has to be made here as well as in its case above.
  EXPECT_EQ(Lines(all.out).size(), 55u + 169 + 75 + 135 + 500);
}

TEST(RulesTool, UnknownTableIsAnError) {
  const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules dump weapons");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.out.find("no table 'weapons'"), std::string::npos);
  EXPECT_EQ(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules").status, 2);
}

// One blow settled from the command line, and the element factor alone.
TEST(RulesTool, DamageAndAffinity) {
  // The expected pairs show how damage becomes health taken. The basic blow of 3.21 takes 3, while
  // techniques and bursts go up to the next whole number: 4.29 takes 5 and 13.32 takes 14. Health
  // left caps the result, so 26.64 against 20 takes 20, yet 0.5 left still gives 1. Element 0
  // against 1 doubles the damage, as in 13.32 to 26.64, and element 5 against 1 leaves it alone.
  struct Case {
    const char* args;
    const char* out;
  } cases[] = {
      {"damage --kind basic --form 0 --attack 28 --defence 10", "damage=3.21 hp_taken=3\n"},
      {"damage --kind basic --form 0 --attack 28 --defence 10 --hp 0.5", "damage=3.21 hp_taken=1\n"},
      {"damage --kind technique --form 0 --attack 28 --defence 10 --element 0 --target-element 1",
       "damage=4.29 hp_taken=5\n"},
      {"damage --kind technique --form 0 --attack 28 --defence 10 --element 5 --target-element 1",
       "damage=2.14 hp_taken=3\n"},
      {"damage --kind burst --form 0 --attack 0 --defence 10", "damage=13.32 hp_taken=14\n"},
      {"damage --kind burst --form 0 --attack 0 --defence 10 --element 0 --target-element 1 --hp 20",
       "damage=26.64 hp_taken=20\n"},
      {"affinity 0 1", "factor=2.0\n"},
      {"affinity 1 0", "factor=0.5\n"},
      {"affinity 0 2", "factor=1.0\n"},
      {"affinity 5 1", "factor=1.0\n"},
  };
  for (const Case& c : cases) {
    const auto r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules " + c.args);
    EXPECT_EQ(r.status, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // Each call has one thing wrong: no defence, an unknown kind, form 16, trailing letters in a
  // number, a power option on a basic blow, a missing element, and an element that is no number.
  const char* bad[] = {"damage --kind basic --form 0 --attack 28",
                       "damage --kind swing --form 0 --attack 28 --defence 10",
                       "damage --kind basic --form 16 --attack 28 --defence 10",
                       "damage --kind basic --form 0 --attack 2x --defence 10",
                       "damage --kind basic --form 0 --attack 28 --defence 10 --power 3",
                       "affinity 1",
                       "affinity a 1"};
  for (const char* args : bad)
    EXPECT_EQ(testutil::RunCommand(std::string(VOSKTOOL_PATH) + " rules " + args).status, 2) << args;
}

}  // namespace
