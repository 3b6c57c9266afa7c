// A list page's entries, Rows to a list page: their count, the list page on
// show and the cursor's row on it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "menu/CMMenuPage.h"
#include "ui/CMWindowText.h"

template <class Entry, int32_t Capacity, int32_t Rows, class Count = uint8_t>
class MenuPagedList {
 public:
  // The entry under the cursor, null past the end.
  const Entry* Current() const {
    const int32_t i = FirstOnPage() + cursor;
    return i < count ? &entries[i] : nullptr;
  }

  // The first entry of the list page on show, and how many entries it shows.
  int32_t FirstOnPage() const { return listPage * Rows; }
  int32_t RowsOnPage() const { return std::clamp<int32_t>(count - FirstOnPage(), 0, Rows); }

  uint8_t cursor = 0;
  Count count = 0;
  Entry entries[Capacity] = {};
  uint8_t listPage = 0;
  uint8_t lastListPage = 0;

 protected:
  // The count of a fresh build; the last list page follows it.
  void SetCount(int32_t n) {
    count = static_cast<Count>(n);
    lastListPage = static_cast<uint8_t>(count ? (count - 1) / Rows : 0);
  }
  // "Page n of m", shown only while the list has more than one page.
  void ShowPageCounter(CMWindowText* counter) const {
    if (!counter) return;
    SetPageCounter(counter, listPage, lastListPage + 1);
    counter->SetVisible(lastListPage > 0);
  }
  // The list page and row of entry i.
  void PlaceAt(int32_t i) {
    listPage = static_cast<uint8_t>(i / Rows);
    cursor = static_cast<uint8_t>(i % Rows);
  }
};
