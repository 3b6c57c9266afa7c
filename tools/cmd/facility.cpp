// vosktool facility: the shops' price table one record a line, and the
// storehouse rebuilt from a possessions block as a load would, so the game
// data and the restore can be checked without the game.
#include <cstdio>
#include <string>
#include <vector>

#include "facilities/CMShopPriceTable.h"
#include "facilities/CMStorehouse.h"
#include "rules/CTPossessions.h"
#include "tools/Command.h"

namespace {

const char kHelp[] =
    "usage: vosktool facility prices\n"
    "       vosktool facility restore FILE\n"
    "prices prints the 76 records of the price table, one a line:\n"
    "  'item N sell=S price=P0,P1,P2,P3 towns=T0..T5' (S 1 when the player may\n"
    "  sell it, P the buying prices of regions 0..3, T one digit per town, 1\n"
    "  where the town's goods shop offers it).\n"
    "restore rebuilds the storehouse from FILE, a 508-byte possessions block\n"
    "(bytes 32..539 of a save block), and prints 'level L money M', then\n"
    "'slot K id=I count=C' for each used slot.\n";

int Prices() {
  const CMShopPriceTable table;
  for (int32_t id = 0; id <= 75; ++id) {
    const ShopPriceRecord r = table.GetRecord(id);
    std::printf("item %d sell=%d price=%d,%d,%d,%d towns=", id, (r.unsellable & 0xFF) ? 0 : 1, r.price[0], r.price[1],
                r.price[2], r.price[3]);
    for (uint8_t t : r.towns) std::putchar(t ? '1' : '0');
    std::putchar('\n');
  }
  return 0;
}

int Restore(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    std::fprintf(stderr, "vosktool facility: cannot open %s\n", path.c_str());
    return 2;
  }
  // One byte more than a block tells a long file from a whole one.
  std::vector<uint8_t> bytes(kPossessionsSize + 1);
  const size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  CMStorehouse store;
  std::string error;
  if (!RestoreStorehouse(store, bytes.data(), got, &error)) return vosktool::Fail("facility", path + ": " + error);
  std::printf("level %d money %d\n", store.GetLevel(), store.GetMoney());
  for (int32_t k = 0; k < store.GetCapacity(); ++k)
    if (store.GetItemId(k)) std::printf("slot %d id=%d count=%d\n", k, store.GetItemId(k), store.GetItemCount(k));
  return 0;
}

int Run(const std::vector<std::string>& args) {
  if (vosktool::PrintedHelp(args, kHelp)) return 0;
  if (args.size() == 1 && args[0] == "prices") return Prices();
  if (args.size() == 2 && args[0] == "restore") return Restore(args[1]);
  return vosktool::UsageError(kHelp);
}

}  // namespace

VOSKTOOL_COMMAND("facility", "print the shops' price table, or a storehouse restored from a possessions block", Run);
