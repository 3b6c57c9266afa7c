// The shop screens' dialogue tests: a real player status, the screens with
// their spoken lines and UI sounds recorded, and a pad script of taps.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CMPadMng.h"
#include "rules/CTCharStatus.h"
#include "rules/CTPossessions.h"
#include "tests/facilities/ShopWidgetFixture.h"

namespace shoptest {

struct Spoken {
  int32_t group, line, number;  // number -1: none
};

// Records what the screen says and the UI events it plays, with the timer's
// count at the time.
template <class Screen>
class Recorded : public Screen {
 public:
  using Screen::Screen;
  int32_t Talk(int32_t g, int32_t i, bool t, bool n) override {
    said.push_back({g, i, -1});
    return Screen::Talk(g, i, t, n);
  }
  int32_t TalkNumber(int32_t g, int32_t i, int32_t a, bool t, bool n) override {
    said.push_back({g, i, a});
    return Screen::TalkNumber(g, i, a, t, n);
  }
  int32_t TalkNumbers2(int32_t g, int32_t i, int32_t a, int32_t b, bool t, bool n) override {
    said.push_back({g, i, a});
    second.push_back(b);
    return Screen::TalkNumbers2(g, i, a, b, t, n);
  }
  int32_t TalkNumbers3(int32_t g, int32_t i, int32_t a, int32_t b, int32_t c, bool t, bool n) override {
    said.push_back({g, i, a});
    second.push_back(b);
    third.push_back(c);
    return Screen::TalkNumbers3(g, i, a, b, c, t, n);
  }
  void PlayUiSe(int32_t event) override {
    events.push_back({event, this->GetTimerCount()});
    Screen::PlayUiSe(event);
  }
  // The lines of the shop's own text base, in order.
  std::vector<int32_t> Lines() const {
    std::vector<int32_t> out;
    for (const Spoken& s : said)
      if (s.group == this->GetTextBase()) out.push_back(s.line);
    return out;
  }
  // The number spoken with the last line n, else -1.
  int32_t NumberOf(int32_t n) const {
    for (auto it = said.rbegin(); it != said.rend(); ++it)
      if (it->group == this->GetTextBase() && it->line == n) return it->number;
    return -1;
  }
  std::vector<Spoken> said;
  std::vector<int32_t> second, third;
  std::vector<std::pair<int32_t, int32_t>> events;  // {event, timer count}
};

class ShopDialogueTest : public ShopWidgetTest {
 protected:
  void SetUp() override {
    ShopWidgetTest::SetUp();
    for (int32_t e = 0; e < kPouchEntries; ++e) status.SetPouchEntry(e, 0, 0);
  }
  void SetMoney(int32_t n) { Poss()->AddMoney(n - status.GetMoney()); }
  void SetIron(int32_t n) { Poss()->AddIron(n - status.GetIron()); }
  void Put(int32_t e, int32_t item, int32_t count, int32_t mark = 0) {
    status.SetPouchEntry(e, item, count);
    Poss()->SetPouchMark(e, mark);
  }
  int32_t Held(int32_t item) const {
    int32_t n = 0;
    for (int32_t e = 0; e < kPouchEntries; ++e)
      if (status.GetPouchItem(e) == item) n += status.GetPouchCount(e);
    return n;
  }
  CTPossessions* Poss() const { return status.GetPossessions(); }

  static uint16_t Key(char c) {
    switch (c) {
      case 'c': return kPadConfirm;
      case 'x': return kPadCancel;
      case 'u': return kPadUp;
      case 'd': return kPadDown;
      case 'l': return kPadLeft;
      case 'r': return kPadRight;
      default: return 0;
    }
  }
  // One frame of the shop with these buttons held; its open state.
  template <class S>
  static int32_t Step(S& s, uint16_t held) {
    Pad(held);
    return s.UpdateShop();
  }
  template <class S>
  static int32_t Idle(S& s, int frames) {
    int32_t r = 0;
    for (int i = 0; i < frames; ++i) r = Step(s, 0);
    return r;
  }
  // Taps each key of the script (spaces ignored) with time to settle after
  // each; the open state after the last, r when there is none.
  template <class S>
  static int32_t Tap(S& s, const std::string& script, int32_t r) {
    for (char c : script) {
      if (c == ' ') continue;
      Step(s, Key(c));
      r = Idle(s, 40);
    }
    return r;
  }
  // Opens the shop the first time and pages through its greeting, then
  // taps the script; the open state.
  template <class S>
  static int32_t Play(S& s, const std::string& script) {
    int32_t r = 0;
    if (s.GetOpenState() == 0) {
      s.Open();
      Idle(s, 40);
      Step(s, kPadConfirm);
      r = Idle(s, 40);
    }
    return Tap(s, script, r);
  }

  CTCharStatus status{kPlayerTypeId, 0};
};

}  // namespace shoptest
