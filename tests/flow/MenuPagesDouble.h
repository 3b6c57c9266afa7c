// The menu manager and its pages as the menu processes and the field drive
// them, for their tests: a requested group opens at once and reports itself
// open for `openUpdates` Update calls, then closes; the flag word, the pages'
// status and the plain root's draws are kept; every other call is a line in
// the menu stand-in's log, in order with the stand-in's own lines. It also
// answers for the ad-hoc link and the network notice.
#pragma once

#include <cstdint>

#include "flow/CMMenuLinks.h"
#include "flow/MenuLinksStandIn.h"

struct MenuPagesDouble {
  uint32_t flags = 0;
  int32_t group = 0;
  int32_t openUpdates = 2;
  int32_t openLeft = 0;
  CTStatusView* pageStatus = nullptr;
  int32_t rootDraws = 0;
  // The notice last set.
  int32_t netCode = 0, netFrames = 0;
  // The ad-hoc link: it never connects unless a test says so; the field's
  // versus watch reads its end and the wireless switch.
  bool adhocConnects = false;
  bool adhocFresh = false;
  bool adhocStarted = false;
  bool adhocTerminated = true;
  bool wlanOff = false;
};

inline MenuPagesDouble& MenuPages() {
  static MenuPagesDouble d;
  return d;
}

// The menu stand-in and the double back to their defaults.
inline void ResetMenuDoubles() {
  ResetMenuStandIn();
  MenuPages() = MenuPagesDouble{};
}

// links with the menu manager's and the pages' hooks that it leaves null
// answered by the double.
inline CMMenuLinks WithMenuPages(CMMenuLinks l) {
  static CMCallLog& log = GetMenuStandIn().log;
  auto fill = [](auto& hook, auto answer) {
    if (!hook) hook = answer;
  };
  fill(l.menuUpdate, +[] {
    MenuPagesDouble& d = MenuPages();
    if (d.group == 0) return false;
    if (d.openLeft > 0) return --d.openLeft, true;
    d.group = 0;
    return false;
  });
  fill(l.menuDraw, +[](VtgPacket*, int32_t layer) { log.Add("MenuDraw(%d)", layer); });
  fill(l.drawMenuModel, +[](VtgContext*, float key) { log.Add("DrawMenuModel(%.1f)", static_cast<double>(key)); });
  fill(l.drawMenuModel2, +[](VtgContext*, float key) { log.Add("DrawMenuModel2(%.1f)", static_cast<double>(key)); });
  fill(l.menuRequestGroup, +[](int32_t group) {
    log.Add("RequestGroup(%d)", group);
    MenuPages().group = group;
    MenuPages().openLeft = group != 0 ? MenuPages().openUpdates : 0;
  });
  fill(l.menuClose, +[] {
    log.Add("MenuClose");
    MenuPages().group = 0;
    MenuPages().openLeft = 0;
  });
  fill(l.menuSetFlags, +[](uint32_t bits) { MenuPages().flags |= bits; });
  fill(l.menuClearFlags, +[](uint32_t bits) { MenuPages().flags &= ~bits; });
  fill(l.menuTestFlags, +[](uint32_t bits) { return (MenuPages().flags & bits) != 0; });
  fill(l.menuCurrentGroup, +[] { return MenuPages().group; });
  fill(l.menuSetPageStatus, +[](CTStatusView* status) { MenuPages().pageStatus = status; });
  fill(l.menuGetPageStatus, +[] { return MenuPages().pageStatus; });
  fill(l.destroyAllPages, +[] { log.Add("DestroyAllPages"); });
  fill(l.pageCreate, +[](int32_t id) { log.Add("PageCreate(%d)", id); });
  fill(l.pageUpdateById, +[](int32_t id) { log.Add("PageUpdate(%d)", id); });
  fill(l.pageShowById, +[](int32_t id, int32_t show, int32_t arg) { log.Add("PageShow(%d,%d,%d)", id, show, arg); });
  fill(l.pageDestroyById, +[](int32_t id) { log.Add("PageDestroy(%d)", id); });
  fill(l.menuDrawRoot, +[](VtgPacket*, int32_t) { ++MenuPages().rootDraws; });
  fill(l.showTelop, +[](int32_t id, int32_t frames) { log.Add("ShowTelop(%d,%d)", id, frames); });
  fill(l.menuSetNetNotice, +[](int32_t code, int32_t frames) {
    MenuPages().netCode = code, MenuPages().netFrames = frames;
    return int32_t{0};
  });
  fill(l.netNoticeCode, +[] { return MenuPages().netCode; });
  fill(l.isNetNoticeShowing, +[] { return MenuPages().netFrames != 0; });
  fill(l.adhocIsTerminated, +[] { return MenuPages().adhocTerminated; });
  fill(l.adhocIsWlanSwitchOff, +[] { return MenuPages().wlanOff; });
  fill(l.adhocStart, +[] {
    log.Add("AdhocStart");
    MenuPages().adhocStarted = true;
  });
  fill(l.adhocIsConnected, +[] { return MenuPages().adhocStarted && MenuPages().adhocConnects; });
  fill(l.adhocIsFresh, +[] { return MenuPages().adhocStarted && MenuPages().adhocConnects && MenuPages().adhocFresh; });
  fill(l.adhocDisconnect, +[] { log.Add("AdhocDisconnect"); });
  fill(l.adhocDebugView, +[](CMAdhocDebugView* out) {
    *out = CMAdhocDebugView{};
    out->active = MenuPages().adhocStarted;
    for (auto& r : out->table) r.keys[0] = r.keys[1] = 0xFFFF;
  });
  return l;
}
