// The dialogue steps the shop screens share. State is a shop's state base
// and Screen its screen; each step leaves through Next (or Again and Leave),
// which the shop names for the state it goes to.
#pragma once

#include <cstddef>
#include <cstdint>

#include "facilities/CMShopScreen.h"

namespace shop {

inline constexpr int32_t kItemDescriptions = 1556;
inline constexpr int32_t kUiCancel = 1;

// A shop's text base in the town of region, from its row of bases; 0 in a
// town past the row.
template <size_t N>
constexpr int32_t TownTextBase(const int32_t (&bases)[N], int32_t region) {
  return region >= 0 && region < static_cast<int32_t>(N) ? bases[region] : 0;
}

// A line of the shop's own text base with the typing sound.
inline void Say(CMShopScreen* s, int32_t line, bool wait) { s->Talk(s->GetTextBase(), line, true, wait); }

// The item's icon and its description in the message window.
inline void Describe(CMShopScreen* s, int32_t item) {
  s->SetItemIcon(item);
  s->Talk(kItemDescriptions, item, false, false);
}

// Closes choice window 0, the command menu, or 1, the yes/no window.
inline void EndChoice(CMShopScreen* s, int32_t window) {
  s->SetChoiceActive(window, false);
  s->SetChoiceVisible(window, false);
}
inline void EndYesNo(CMShopScreen* s) { EndChoice(s, 1); }

inline bool Yes(const CMShopScreen* s) { return s->GetChoiceRow(1) == 0; }

// The name plate slides in; once it is in, the amount shows.
template <class State, class Screen>
class OpeningStep : public State {
 public:
  void Enter(Screen* s) override { s->SlideInNamePlate(); }
  int32_t OnNamePlateDone(Screen* s) override {
    s->SetAmountVisible(true);
    Next(s);
    return 1;
  }

 protected:
  virtual void Next(Screen* s) = 0;
};

// A waiting line; Next once it is paged through. The first line of a visit
// opens the message window.
template <class State, class Screen, int32_t Line, bool OpensWindow = false>
class MessageStep : public State {
 public:
  void Enter(Screen* s) override {
    if (OpensWindow) s->ShowMessageWindow(true);
    Say(s, Line, true);
  }
  int32_t OnMessageDone(Screen* s) override {
    Next(s);
    return 1;
  }

 protected:
  virtual void Next(Screen* s) = 0;
};

// A list of items shown with the row's icon: a released direction describes
// the row's item, a move or a page turn clears the text and shows the new
// row's icon.
template <class State, class Screen>
class ItemListStep : public State {
 public:
  int32_t OnListDirectionReleased(Screen* s) override { return Describe(s, Item(s)), 1; }
  int32_t OnListMoved(Screen* s) override {
    s->ClearMessage();
    s->SetItemIcon(Item(s));
    return 1;
  }
  int32_t OnListPageTurned(Screen* s) override { return OnListMoved(s); }

 protected:
  virtual int32_t Item(Screen* s) const = 0;
};

// A step waiting on choice window Window: leaving closes the window, Chosen
// takes the confirmed row, cancel plays its sound and then Cancelled.
template <class State, class Screen, int32_t Window>
class ChoiceStep : public State {
 public:
  void Exit(Screen* s) override { EndChoice(s, Window); }
  int32_t OnChoiceConfirmed(Screen* s, int32_t window) override {
    if (window != Window) return 0;
    Chosen(s, s->GetChoiceRow(Window));
    return 1;
  }
  int32_t OnCancel(Screen* s) override {
    s->PlayUiSe(kUiCancel);
    Cancelled(s);
    return 1;
  }

 protected:
  virtual void Chosen(Screen* s, int32_t row) = 0;
  virtual void Cancelled(Screen* s) = 0;
};

// The shop's command menu.
template <class State, class Screen>
using MenuStep = ChoiceStep<State, Screen, 0>;

// A question in the yes/no window: Answer takes the answer (Yes tells which).
template <class State, class Screen>
class YesNoStep : public ChoiceStep<State, Screen, 1> {
 protected:
  void Chosen(Screen* s, int32_t) override { Answer(s); }
  virtual void Answer(Screen* s) = 0;
};

// A yes/no question: yes goes Again, no and cancel Leave.
template <class State, class Screen>
class QuestionStep : public YesNoStep<State, Screen> {
 protected:
  void Answer(Screen* s) override {
    if (Yes(s))
      Again(s);
    else
      Leave(s);
  }
  void Cancelled(Screen* s) override { Leave(s); }
  virtual void Again(Screen* s) = 0;
  virtual void Leave(Screen* s) = 0;
};

// "Anything else?"
template <class State, class Screen, int32_t Line>
class AnythingElseStep : public QuestionStep<State, Screen> {
 public:
  void Enter(Screen* s) override {
    Say(s, Line, false);
    s->LayoutChoice(1);
  }
};

}  // namespace shop
