// A town facility from the outside: vosk --map 0 --facility opens the goods
// shop of a town over the field, a key file trades there, and --save-at
// writes the save that a reader of its own bytes checks against the price
// vosktool prints for that town.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace fs = std::filesystem;

namespace {

struct Saved {
  uint32_t money = 0;
  std::map<int, int> pouch;  // item id -> units
};

// The save block's carried money (bytes 32..35) and its 30 pouch entries of
// {u16 id, u8 count, u8 mark} from byte 214.
Saved ReadSave(const fs::path& data) {
  std::ifstream in(data, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Saved s;
  if (b.size() < 334) return s;
  s.money = b[32] | b[33] << 8 | b[34] << 16 | uint32_t(b[35]) << 24;
  for (int e = 0; e < 30; ++e) {
    const int at = 214 + 4 * e;
    const int id = b[at] | b[at + 1] << 8;
    if (id != 0) s.pouch[id] += b[at + 2];
  }
  return s;
}

class FacilityRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(::testing::TempDir()) / ("facility-run-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "host");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Builds the key file from its text, runs the shop of type 0 in the town
  // and saves into slot 0 at step 580; the save's path.
  fs::path Visit(const std::string& name, const std::string& keys, int town, std::string* out) {
    const fs::path text = dir_ / (name + ".txt");
    std::ofstream(text) << keys;
    const std::string tool = VOSKTOOL_PATH;
    EXPECT_EQ(testutil::RunCommand(tool + " keys build " + text.string() + " " + (dir_ / "host" / name).string())
                  .status,
              0);
    const fs::path ms = dir_ / ("ms-" + name);
    fs::create_directories(ms);
    const testutil::CommandResult r = testutil::RunCommand(
        std::string(VOSK_BINARY) + " --headless --frames 600 --host " + (dir_ / "host").string() + " --ms " +
        ms.string() + " --map 0 --facility 0," + std::to_string(town) + " --replay " + name + " --save-at 580:0");
    EXPECT_EQ(r.status, 0) << r.out;
    *out = r.out;
    return ms / "PSP" / "SAVEDATA" / "QTUA527320" / "DATA.BIN";
  }
  fs::path dir_;
};

// The price of an item in a region, from vosktool's table.
int PriceOf(int item, int region) {
  const testutil::CommandResult r = testutil::RunCommand(std::string(VOSKTOOL_PATH) + " facility prices");
  std::istringstream lines(r.out);
  const std::string head = "item " + std::to_string(item) + " ";
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) != 0) continue;
    std::string prices = line.substr(line.find("price=") + 6);
    for (int i = 0; i < region; ++i) prices = prices.substr(prices.find(',') + 1);
    return std::stoi(prices);
  }
  return -1;
}

TEST_F(FacilityRun, ABuyInTheShopOfTownTwoReachesTheSave) {
  // The greeting, buy, the list's introduction, the first item (id 2 in
  // town 2), one of it, yes; the thanks, no to buying more, no to anything
  // else, and the farewell.
  const std::string buy =
      "100 CONFIRM\n140 CONFIRM\n180 CONFIRM\n220 CONFIRM\n260 CONFIRM\n300 CONFIRM\n"
      "340 CONFIRM\n380 DOWN\n400 CONFIRM\n440 DOWN\n460 CONFIRM\n500 CONFIRM\n540 CONFIRM\n";
  // The greeting, cancel in the menu, the farewell.
  const std::string cancel = "100 CONFIRM\n140 CANCEL\n180 CONFIRM\n220 CONFIRM\n260 CONFIRM\n";
  std::string boughtOut, cancelledOut;
  const fs::path bought = Visit("buy.keys", buy, 2, &boughtOut);
  const fs::path cancelled = Visit("cancel.keys", cancel, 2, &cancelledOut);
  EXPECT_NE(boughtOut.find("vosk: --facility: the facility closed\n"), std::string::npos) << boughtOut;
  EXPECT_NE(cancelledOut.find("vosk: --facility: the facility closed\n"), std::string::npos) << cancelledOut;
  ASSERT_TRUE(fs::exists(bought));
  ASSERT_TRUE(fs::exists(cancelled));

  const Saved b = ReadSave(bought), c = ReadSave(cancelled);
  const int price = PriceOf(2, 2);
  ASSERT_GT(price, 0);
  EXPECT_EQ(c.money, 100u) << "a new game's money, untouched";
  EXPECT_EQ(c.money - b.money, static_cast<uint32_t>(price));
  std::map<int, int> expected = c.pouch;
  expected[2] += 1;
  EXPECT_EQ(b.pouch, expected);
}

}  // namespace
