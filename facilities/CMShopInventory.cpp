// The inventory view over the player's status.
#include "facilities/CMShopInventory.h"

#include <algorithm>

#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"
#include "rules/ItemTables.h"

namespace {

// Turns the player's pouch into a packed list of rows for selling or storing, and carries out
// trades and upgrades on the status. BuildSellList or BuildStoreList must run first, because the
// row-based calls read whatever the last build left. Each row remembers the pouch entry it came
// from, which is how Take gets back from a row to the pouch. The list is written only by a build,
// so its rows and counts do not follow later changes to the pouch.
constexpr int32_t kMoneyReward = 294;
// Both ends count: 61 and 68 are swords, 60 and 69 are not. Storing leaves these out, while
// selling goes by the price record instead.
bool IsSwordItem(int32_t item) { return item >= 61 && item <= 68; }

}  // namespace

// The trailing () zeroes the rows, so HasList reads false before the first build.
CMShopInventory::CMShopInventory(CTCharStatus* status, const CMShopPriceTable* prices)
    : status_(status), prices_(prices), list_(new ShopListEntry[kShopListRows]()) {}

CMShopInventory::~CMShopInventory() { delete[] list_; }

ShopPriceRecord CMShopInventory::RecordOf(int32_t item) const {
  return prices_ ? prices_->GetRecord(item) : ShopPriceRecord{};
}

// The price is the total for the whole count; it is charged as given and not multiplied here.
int32_t CMShopInventory::Buy(int32_t item, int32_t count, int32_t price) {
  // Nothing is handed over unpaid.
  if (!status_->SpendMoney(price)) return 0;
  return status_->GiveReward(item, count);
}

void CMShopInventory::Sell(int32_t count, int32_t amount, int32_t row) {
  GiveMoney(amount);
  Take(count, row);
}

bool CMShopInventory::CanAfford(int32_t amount) const { return status_->GetMoney() >= amount; }

// Kept entries are packed from row 0, so row and pouch entry differ as soon as one is skipped:
// with entries 0 and 1 skipped, entry 2 becomes row 0 with pouch = 2. Clearing all rows first
// removes the tail of a longer earlier list.
void CMShopInventory::Build(bool store) {
  std::fill(list_, list_ + kShopListRows, ShopListEntry{});
  int32_t n = 0;
  for (int32_t e = 0; e < kPouchEntries; ++e) {
    const int32_t item = status_->GetPouchItem(e);
    if (item <= 0 || status_->GetPouchQuickMark(e) != 0) continue;
    if (store ? IsSwordItem(item) : (RecordOf(item).unsellable & 0xFF) != 0) continue;
    const int32_t count = status_->GetPouchCount(e);
    if (count > 0)
      list_[n++] = {static_cast<uint32_t>(item), static_cast<uint8_t>(count), static_cast<uint16_t>(e)};
  }
}

void CMShopInventory::BuildSellList() { Build(false); }
void CMShopInventory::BuildStoreList() { Build(true); }

int32_t CMShopInventory::GetItem(int32_t row) const { return InList(row) ? static_cast<int32_t>(list_[row].item) : 0; }
int32_t CMShopInventory::GetCount(int32_t row) const { return InList(row) ? list_[row].count : 0; }

// The halving comes before the multiplication and rounds down per piece: a price of 15 sold three
// times gives 7 * 3 = 21, not 22. An empty row has item 0, whose record is empty, so it gives 0.
int32_t CMShopInventory::GetSellPrice(int32_t row, int32_t count, int32_t region) const {
  return GetRecord(row).price[ShopPriceColumn(region)] / 2 * count;
}

int32_t CMShopInventory::GetMoney() const { return status_->GetMoney(); }
ShopPriceRecord CMShopInventory::GetRecord(int32_t row) const { return RecordOf(GetItem(row)); }
// Rows are packed from the front, so the first one alone tells whether there are any.
bool CMShopInventory::HasList() const { return list_[0].item != 0; }
bool CMShopInventory::HasStatDown() const { return status_->HasStatDown(); }
int32_t CMShopInventory::CureStatDown(int32_t chance) { return status_->CureStatDown(chance); }
bool CMShopInventory::SpendMoney(int32_t amount) { return status_->SpendMoney(amount); }
void CMShopInventory::HealFull() { status_->Heal(status_->maxHp); }
int32_t CMShopInventory::GetSwordUpgradeMoney() const { return status_->GetSwordUpgradeMoney(); }
int32_t CMShopInventory::GetSwordUpgradeIron() const { return status_->GetSwordUpgradeIron(); }
int32_t CMShopInventory::GetIron() const { return status_->GetIron(); }

// Takes only the iron; the money from GetSwordUpgradeMoney has to be charged separately.
void CMShopInventory::UpgradeSword() {
  status_->SpendIron(status_->GetSwordUpgradeIron());
  status_->UpgradeSword();
}

// Reports 1 whatever GiveReward answers, unlike Buy, which passes the answer on.
int32_t CMShopInventory::Give(int32_t item, int32_t count) {
  status_->GiveReward(item, count);
  return 1;
}

// The row is not lowered or removed afterwards, so the list must be rebuilt before its counts are
// shown again.
void CMShopInventory::Take(int32_t count, int32_t row) {
  if (!InList(row) || list_[row].item == 0) return;
  for (int32_t i = 0; i < count; ++i) status_->TakePouchItem(list_[row].pouch);
}

// When the full amount is refused, a second try asks for just the gap up to kMaxMoney: a purse 100
// short of it that is refused 300 asks for 100.
void CMShopInventory::GiveMoney(int32_t amount) {
  if (!status_->GiveReward(kMoneyReward, amount)) status_->GiveReward(kMoneyReward, kMaxMoney - status_->GetMoney());
}

// An empty entry adds a whole stack and a part-filled one of the same item adds its rest. With a
// limit of 10, one empty entry and one holding 7 make 10 + 3 = 13, so 13 pieces fit and 14 do not.
// Entries with a quick mark offer no room.
bool CMShopInventory::CanReceive(int32_t item, int32_t count) const {
  const int32_t limit = GetItemStackLimit(item);
  int32_t room = 0;
  for (int32_t e = 0; e < kPouchEntries; ++e) {
    if (status_->GetPouchQuickMark(e) != 0) continue;
    const int32_t held = status_->GetPouchItem(e);
    if (held == 0) room += limit;
    else if (held == item && status_->GetPouchCount(e) < limit) room += limit - status_->GetPouchCount(e);
  }
  return room >= count;
}

int32_t CMShopInventory::GetSwordLevel() const { return status_->GetSwordLevel(); }
void CMShopInventory::ApplyRefreshment(int32_t n) { status_->ApplyMealEffect(n); }

// Applies the same tests as Build(true) without touching the list; a change to one filter must be
// made in the other too.
bool CMShopInventory::HasStorable() const {
  for (int32_t e = 0; e < kPouchEntries; ++e) {
    const int32_t item = status_->GetPouchItem(e);
    if (item > 0 && !IsSwordItem(item) && status_->GetPouchQuickMark(e) == 0 && status_->GetPouchCount(e) > 0)
      return true;
  }
  return false;
}

void CMShopInventory::CheckHasSword() { status_->CheckHasSword(); }
