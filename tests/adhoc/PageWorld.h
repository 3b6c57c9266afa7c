// The menu world the connection and exchange page tests share: the pages
// registered, the stick's answer a flag the test sets, the notices over the
// menu's groups.
#pragma once

#include <cstdint>

#include "adhoc/CMAdhoc.h"
#include "adhoc/CMAdhocLink.h"
#include "adhoc/CMConnectPages.h"
#include "adhoc/NetNotice.h"
#include "flow/CMMenuLinks.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "platform/Adhoc.h"
#include "tests/adhoc/StandingSession.h"

namespace adhoctest {

inline bool g_stick = true;

inline void OpenPageWorld() {
  adhoc::ResetGroupCounterForTest();
  RegisterAdhocPages();
  CMMenuLinks l;
  l.isMemoryStickInserted = [](int32_t) { return g_stick; };
  BindMenuLinks(l);
  g_stick = true;
  GetNetNotices().Reset();
  GetNetNotices().currentGroup = CMMenuMng::GetCurrentGroup;
}

// After the menu closed and the test dropped what it held over the session.
inline void ClosePageWorld() {
  DropSessionAndLink();
  BindMenuLinks({});
  GetNetNotices() = NetNotices{};
}

template <typename P>
P* PageOf(int32_t id) {
  return static_cast<P*>(CMMenuPage::Find(id));
}

// A page test's game frame over the fake air: the air, what the test's other
// console does, the program's link, the pad and the menu.
template <class MenuBase>
class PageFrames : public MenuBase {
 protected:
  virtual void PeerFrame() {}
  void Frame(uint16_t held = 0) {
    air.Run(1, 16667);
    PeerFrame();
    CMAdhocLink::Update();
    MenuBase::Pad(held);
    CMMenuMng::Update();
  }
  void Run(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  void Tap(uint16_t button) {
    Frame(button);
    Frame();
  }

  hostadhoc::FakeAir air;
  hostadhoc::Stack* stack = nullptr;
  NetNotices peerNotices;
};

}  // namespace adhoctest
