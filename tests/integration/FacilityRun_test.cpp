// A town facility from the outside: vosk --map 0 --facility opens the goods
// shop of a town over the field, a key file trades there, and --save-at
// writes the save that a reader of its own bytes checks against the price
// vosktool prints for that town.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tests/integration/FreshFolder.h"

namespace fs = std::filesystem;

namespace {

struct Saved {
  uint32_t money = 0, stored = 0;
  std::map<int, int> pouch, store;  // item id -> units
  float hp = 0;
  int maxHp = 0;
};

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

// The save block's carried and stored money (bytes 32..35, 36..39), its 30
// pouch entries and 50 storehouse entries of {u16 id, u8 count, u8 mark}
// from bytes 214 and 334, and the HP (f32 at 540) and its maximum (u16 at
// 544).
Saved ReadSave(const fs::path& data) {
  std::ifstream in(data, std::ios::binary);
  const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Saved s;
  if (b.size() < 546) return s;
  s.money = U32(b, 32);
  s.stored = U32(b, 36);
  auto entries = [&b](size_t from, int count, std::map<int, int>& out) {
    for (int e = 0; e < count; ++e) {
      const size_t at = from + 4 * e;
      const int id = b[at] | b[at + 1] << 8;
      if (id != 0) out[id] += b[at + 2];
    }
  };
  entries(214, 30, s.pouch);
  entries(334, 50, s.store);
  const uint32_t hp = U32(b, 540);
  std::memcpy(&s.hp, &hp, 4);
  s.maxHp = b[544] | b[545] << 8;
  return s;
}

class FacilityRun : public FreshFolderTest {
 protected:
  FacilityRun() : FreshFolderTest("facility-run", "host") {}

  // Builds the key file from its text, runs the facility of the type in the
  // town until it closes and saves into slot 0 at step 580; what the save holds.
  void Visit(const std::string& name, const std::string& keys, int type, int town, Saved* saved) {
    const fs::path text = folder_ / (name + ".txt");
    std::ofstream(text) << keys;
    const std::string tool = VOSKTOOL_PATH;
    EXPECT_EQ(testutil::RunCommand(tool + " keys build " + text.string() + " " + (folder_ / "host" / name).string())
                  .status,
              0);
    const fs::path ms = folder_ / ("ms-" + name);
    fs::create_directories(ms);
    const testutil::CommandResult r = testutil::RunCommand(
        std::string(VOSK_BINARY) + " --headless --frames 600 --host " + (folder_ / "host").string() + " --ms " +
        ms.string() + " --map 0 --facility " + std::to_string(type) + "," + std::to_string(town) + " --replay " + name + " --save-at 580:0");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("vosk: --facility: the facility closed\n"), std::string::npos) << r.out;
    const fs::path data = ms / "PSP" / "SAVEDATA" / "QTUA527320" / "DATA.BIN";
    ASSERT_TRUE(fs::exists(data));
    *saved = ReadSave(data);
  }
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
  Saved b, c;
  ASSERT_NO_FATAL_FAILURE(Visit("buy.keys", buy, 0, 2, &b));
  ASSERT_NO_FATAL_FAILURE(Visit("cancel.keys", cancel, 0, 2, &c));
  const int price = PriceOf(2, 2);
  ASSERT_GT(price, 0);
  EXPECT_EQ(c.money, 100u) << "a new game's money, untouched";
  EXPECT_EQ(c.money - b.money, static_cast<uint32_t>(price));
  std::map<int, int> expected = c.pouch;
  expected[2] += 1;
  EXPECT_EQ(b.pouch, expected);
}

TEST_F(FacilityRun, MoneyAndAnItemDepositedInTheStorehouseAreKept) {
  // The greeting; deposit money, 3 of it; yes to more; deposit items, the
  // first row (a single tonic); no more, and the farewell.
  const std::string deposit =
      "100 CONFIRM\n140 CONFIRM\n180 UP\n200 UP\n220 UP\n260 CONFIRM\n300 CONFIRM\n340 DOWN\n360 DOWN\n"
      "380 CONFIRM\n420 CONFIRM\n460 DOWN\n480 CONFIRM\n520 CONFIRM\n560 CONFIRM\n";
  const std::string leave = "100 CONFIRM\n140 CANCEL\n180 CONFIRM\n220 CONFIRM\n";
  Saved v, l;
  ASSERT_NO_FATAL_FAILURE(Visit("deposit.keys", deposit, 6, 0, &v));
  ASSERT_NO_FATAL_FAILURE(Visit("leave.keys", leave, 6, 0, &l));
  EXPECT_EQ(l.stored, 0u);
  EXPECT_EQ(v.stored, 3u);
  EXPECT_EQ(v.money + v.stored, l.money + l.stored);
  std::map<int, int> unitsV, unitsL;
  for (const auto& [id, n] : v.pouch) unitsV[id] += n;
  for (const auto& [id, n] : v.store) unitsV[id] += n;
  for (const auto& [id, n] : l.pouch) unitsL[id] += n;
  for (const auto& [id, n] : l.store) unitsL[id] += n;
  EXPECT_EQ(unitsV, unitsL);
  EXPECT_TRUE(l.store.empty());
  EXPECT_FALSE(v.store.empty()) << "the stored side grew";
}

TEST_F(FacilityRun, ARestAtTheInnCostsItsPriceAndLeavesHpFull) {
  // The greeting, rest, yes, the announcement paged through.
  const std::string rest = "100 CONFIRM\n140 CONFIRM\n180 CONFIRM\n220 CONFIRM\n";
  Saved s;
  ASSERT_NO_FATAL_FAILURE(Visit("rest.keys", rest, 2, 0, &s));
  EXPECT_EQ(s.money, 100u - 80u) << "a new game's 100, less town 0's rest";
  EXPECT_GT(s.maxHp, 0);
  EXPECT_EQ(s.hp, static_cast<float>(s.maxHp));
}

}  // namespace
