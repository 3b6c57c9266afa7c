// The storehouse counter's window of storehouse slots: item names and counts,
// five rows a page over up to the top level's 50 slots.
#pragma once

#include <cstdint>

#include "facilities/CMShopWindow.h"

class CMWindowText;
struct VtgPacket;

// The storehouse's slots, five rows a page; the cursor reaches the empty
// rows of the last page too.
class CMStorehouseListWindow : public CMShopWindow {
 public:
  struct Entry {
    uint32_t item = 0;
    int32_t count = -1;  // -1: no count shown
  };

  CMStorehouseListWindow();
  ~CMStorehouseListWindow() override;

  void Reset() override;
  void Update() override;
  void Draw(VtgPacket* packet) override;
  void SetVisible(bool on) override;
  void SetWidth(int32_t) override {}  // the layout sets it
  void Layout() override;
  virtual void SetEntry(int32_t i, uint32_t item, int32_t count);

  int32_t GetCapacity() const { return capacity_; }
  const Entry& EntryAt(int32_t i) const { return entries_[i]; }
  CMWindowText* NameText(int32_t i) const { return names_[i]; }
  CMWindowText* CountText(int32_t i) const { return counts_[i]; }

 private:
  CMWindowText* names_[kMaxRows] = {};
  CMWindowText* counts_[kMaxRows] = {};
  int32_t capacity_;
  Entry* entries_;
};
