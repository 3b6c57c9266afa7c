// The button guide: the row of button icons with captions (message group 6)
// that menus and shops show at the top right, laid out again only when the
// list of entries changes; the alternating prompt, two picture parts shown in
// turn; and the registration through which menu pages fill the guide of the
// screen that owns one.
#pragma once

#include <cstdint>

#include "ui/CMWindow.h"

class CMWindowIconText;
class CMWindowPart;

class CMWindowButtonGuide : public CMWindow {
 public:
  static constexpr int32_t kMaxEntries = 8;
  static constexpr int32_t kChildCount = 6;
  static constexpr int32_t kMaxEntryId = 16;
  static constexpr int32_t kRightEdge = 484;
  static constexpr int32_t kOffScreenX = 1000;

  CMWindowButtonGuide();
  ~CMWindowButtonGuide() override;

  // Keeps the first 8 ids of a longer list; a negative count is an empty one.
  void SetEntries(const int32_t* ids, int32_t count);
  bool IsDifferentEntries(const int32_t* ids, int32_t count) const;
  // Once per logic step: lays the entries out when the wanted list differs
  // from the one shown, then runs the window's animations. Ids outside 0..16
  // have no icon and are skipped.
  void Layout();

  // The icon text that shows entry id in a language (icons 19, 20, 21, 22,
  // 23 and 26 of part table 1 are children 0 to 5); -1 for an id outside 0..16.
  static int32_t ChildFor(int32_t id, int language);
  CMWindowIconText* GetChild(int32_t i) const { return i >= 0 && i < kChildCount ? children_[i] : nullptr; }
  int32_t GetShownCount() const { return shownCount_; }

 private:
  int32_t shownCount_ = 0;
  int32_t shown_[kMaxEntries] = {};
  int32_t wantedCount_ = 0;
  int32_t wanted_[kMaxEntries] = {};
  CMWindowIconText* children_[kChildCount] = {};
};

// The guide that SetButtonGuide fills: the pause menu process's or the command
// menu window's, null for none. A guide that is deleted while registered
// clears the registration.
void RegisterButtonGuide(CMWindowButtonGuide* guide);
CMWindowButtonGuide* GetRegisteredButtonGuide();
// Gives the registered guide the entries e0.. up to the first -1 (at most 4);
// nothing without a registered guide.
void SetButtonGuide(int32_t e0, int32_t e1, int32_t e2, int32_t e3);

// Parts 24 and 25 of part table 1 in turn: 48 steps each with 16 steps of
// neither between them, a cycle of 128 steps; part 24 waits for the second
// cycle.
class CMWindowPromptPair : public CMWindow {
 public:
  CMWindowPromptPair();
  // Once per logic step.
  void Update();

  CMWindowPart* GetFirst() const { return first_; }    // part 24
  CMWindowPart* GetSecond() const { return second_; }  // part 25
  int32_t GetCounter() const { return counter_; }

 private:
  int32_t counter_ = 0;
  CMWindowPart* first_ = nullptr;
  CMWindowPart* second_ = nullptr;
};
