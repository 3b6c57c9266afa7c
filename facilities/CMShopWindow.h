// The facilities' one kind of window: a nine-piece frame, a pulsing
// highlight bar on the current row, up to six rows a page and, with several
// pages, a page indicator in the frame's top edge. It reads the pad itself
// and reports through flags that the facility's state machine takes.
#pragma once

#include <cstdint>

#include "iface/CMSprite2D.h"

// Defines a menu window that handles its own input, and two kinds of content for it. A caller sets
// entries, pages and position, calls Update and Draw, and polls the Take methods, which clear the
// flag they return. The base keeps the cursor as a zero-based row within a one-based page; the
// derived classes turn the page into a range of their 30 entries and tell the base how many rows
// are usable. Setters such as SetRow only mark a change, and the next Update of a derived class
// lays out.
class CMFrameTimer;
class CMWindowText;
class CMShopWindow;
struct VtgPacket;

class CMShopFrame {
 public:
  explicit CMShopFrame(CMShopWindow* owner);
  virtual ~CMShopFrame();
  CMShopFrame(const CMShopFrame&) = delete;
  CMShopFrame& operator=(const CMShopFrame&) = delete;

  virtual void SetVisible(bool on);
  virtual void Layout();
  virtual void SetPosition(int32_t x, int32_t y);  // the text area's corner
  virtual void SetSize(int32_t w, int32_t h);      // h grows by the owner's row offset
  virtual int32_t GetInnerWidth() const { return w_; }
  virtual void SetHighlight(bool on) { highlight_ = on; }
  virtual int32_t GetOuterWidth() const { return 14 + w_ + 14; }
  // The bottom pieces are 13 high, the top ones 14; three rows without the indicator give 14 + 46
  // + 13 = 73.
  virtual int32_t GetOuterHeight() const { return 14 + h_ + 13; }

  bool IsHighlighted() const { return highlight_; }
  const CMSprite2D* Piece(int32_t i) const { return pieces_[i]; }

 private:
  CMShopWindow* owner_;
  CMSprite2D* pieces_[9] = {};
  int32_t x_ = 0, y_ = 0, w_ = 0, h_ = 0;
  bool highlight_ = false;
};

class CMShopWindow {
 public:
  static constexpr int32_t kMaxRows = 6;
  static constexpr int32_t kEntries = 30;

  CMShopWindow();
  virtual ~CMShopWindow();
  CMShopWindow(const CMShopWindow&) = delete;
  CMShopWindow& operator=(const CMShopWindow&) = delete;

  // Unlike SetRow this does not mark a change, so the bar stays put until something else causes a
  // layout.
  virtual void SetRowRaw(int32_t row) { row_ = static_cast<int16_t>(row); }
  virtual void SetFramePosition(int32_t x, int32_t y);
  virtual void Reset();
  virtual void Update();
  virtual void Draw(VtgPacket* packet);
  virtual void SetPosition(int32_t x, int32_t y);
  virtual bool IsActive() const { return active_; }
  virtual void SetActive(bool on);
  // Several confirmations before a call count as one; a second call gives false until Update sets
  // the flag again.
  virtual bool TakeConfirmed() { return Take(confirmed_); }
  virtual bool TakeMoved() { return Take(moved_); }
  virtual bool WasDirectionReleased() const { return released_; }
  virtual int32_t GetRow() const { return row_; }
  virtual void SetRow(int32_t row);
  // Called from the derived layouts; limits how far down the cursor goes before the page turns.
  virtual void SetRowCount(int32_t n) { rowCount_ = static_cast<int16_t>(n); }
  // Only records the wish; the next Update applies it.
  virtual void SetVisible(bool on) { visibleWanted_ = on; }
  virtual int32_t GetX() const { return x_; }
  virtual int32_t GetY() const { return y_; }
  virtual void SetPage(int32_t p);
  virtual int32_t GetPage() const { return page_; }
  virtual void SetRowsPerPage(int32_t n);
  virtual int32_t GetRowsPerPage() const { return rowsPerPage_; }
  virtual void SetPageCount(int32_t n) { pageCount_ = static_cast<int16_t>(n < 1 ? 1 : n); }
  virtual int32_t GetPageCount() const { return pageCount_; }
  virtual void SetPageTurned(bool on) { pageTurned_ = on; }
  virtual bool TakePageTurned() { return Take(pageTurned_); }
  virtual void ShowPageIndicator(bool on) { indicator_ = on; }
  // Row 3 on page 2 with 6 rows a page gives 3 + 6 = 9.
  virtual int32_t GetIndex() const { return row_ + (page_ - 1) * rowsPerPage_; }
  // Room for the page indicator above the rows; the frame height, the bar and the row texts must
  // all use it to stay aligned.
  virtual int32_t GetRowOffset() const { return indicator_ ? 12 : 0; }
  virtual int32_t GetOuterWidth() const { return frame_->GetOuterWidth(); }
  virtual int32_t GetOuterHeight() const { return frame_->GetOuterHeight(); }
  virtual void SetWidth(int32_t w);
  // The casts to 16 bits keep a negative row from spilling into the page half; row 3 on page 2
  // packs to 0x00020003.
  virtual uint32_t GetCursor() const { return uint32_t(uint16_t(row_)) | uint32_t(uint16_t(page_)) << 16; }
  virtual void SetCursor(uint32_t word);
  virtual void MarkChanged(bool on) { changed_ = on; }
  virtual bool IsChanged() const { return changed_; }
  virtual void Layout();

  int32_t GetRowCount() const { return rowCount_; }
  bool IsShown() const { return visibleNow_; }
  const CMShopFrame* Frame() const { return frame_; }
  const CMSprite2D* HighlightBar() const { return bar_; }
  CMWindowText* IndicatorText(int32_t i) const { return indicatorTexts_[i]; }

 protected:
  // The first entry of the current page.
  int32_t PageStart() const { return (page_ - 1) * rowsPerPage_; }
  // Bounds the arrays of six row texts a second time, after the clamp in SetRowsPerPage.
  int32_t RowsShown() const { return rowsPerPage_ < kMaxRows ? rowsPerPage_ : kMaxRows; }

 private:
  static bool Take(bool& flag) {
    const bool was = flag;
    flag = false;
    return was;
  }
  bool TurnPage(bool forward);

  int16_t x_ = 0, y_ = 0;
  bool active_ = false;
  int16_t row_ = 0;
  int16_t rowCount_ = 1;
  bool confirmed_ = false, moved_ = false, released_ = false;
  // visibleNow_ follows visibleWanted_ in Update, and the layouts fill texts only by visibleNow_.
  bool visibleWanted_ = false, visibleNow_ = false;
  int16_t page_ = 1, rowsPerPage_ = 3, pageCount_ = 1;
  bool pageTurned_ = false;
  // Controls the row offset alone; whether page numbers appear depends on the page count and
  // visibility.
  bool indicator_ = false;
  int16_t width_ = 0;
  CMFrameTimer* blink_;
  bool blinkOut_ = true;
  bool changed_ = false;
  CMSprite2D* bar_ = nullptr;
  CMShopFrame* frame_ = nullptr;
  CMWindowText* indicatorTexts_[6] = {};
};

// Rows of message texts: yes/no windows and command menus.
class CMShopChoiceWindow : public CMShopWindow {
 public:
  struct Entry {
    int32_t group = 0;  // 0: empty
    int32_t index = 0;
    uint8_t rgba[4] = {255, 255, 255, 255};
  };

  CMShopChoiceWindow();
  ~CMShopChoiceWindow() override;

  void Reset() override;
  void Update() override;
  void Draw(VtgPacket* packet) override;
  void SetVisible(bool on) override;
  void Layout() override;
  // i below 30; without a colour the entry keeps its old one.
  virtual void SetEntry(int32_t i, int32_t group, int32_t index, const uint8_t* rgba = nullptr);

  CMWindowText* RowText(int32_t i) const { return rows_[i]; }

 private:
  CMWindowText* rows_[kMaxRows] = {};
  // Holds the pages one after another; the layout treats an index of 30 or more as an empty row.
  Entry entries_[kEntries];
};

// Item rows of name, count and price: the goods, sell and storage lists.
class CMShopListWindow : public CMShopWindow {
 public:
  struct Entry {
    int32_t group = 0;  // 0: empty
    int32_t index = 0;
    int32_t count = -1;  // -1: no count shown
    int32_t price = 0;
  };

  CMShopListWindow();
  ~CMShopListWindow() override;

  void Reset() override;
  void Update() override;
  void Draw(VtgPacket* packet) override;
  void SetVisible(bool on) override;
  void SetWidth(int32_t) override {}  // the layout sets it
  void Layout() override;
  // Takes effect at the next layout, which widens the window by 46 pixels; this call marks no
  // change.
  virtual void ShowCountColumn(bool on) { counts_ = on; }
  virtual void ShowPriceColumn(bool on) { prices_ = on; }
  virtual void SetEntry(int32_t i, int32_t group, int32_t index, int32_t count, int32_t price);
  // Matters only for languages 1 and 4 to 8, where the name column grows from 10 to 13 cells of 16
  // pixels.
  virtual void SetWideNames(bool on) { wide_ = on; }

  CMWindowText* NameText(int32_t i) const { return names_[i]; }
  CMWindowText* CountText(int32_t i) const { return countTexts_[i]; }
  CMWindowText* PriceText(int32_t i) const { return priceTexts_[i]; }

 private:
  CMWindowText* names_[kMaxRows] = {};
  CMWindowText* countTexts_[kMaxRows] = {};
  CMWindowText* priceTexts_[kMaxRows] = {};
  Entry entries_[kEntries];
  bool counts_ = false, prices_ = false, wide_ = false;
};
