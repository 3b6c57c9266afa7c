// The stand-in answers of the menus' links and their binding.
#include "ui/MenuWindowLinksStandIn.h"

#include <new>

namespace {

// Answers the menus' calls from one shared record: each hook made by MenuWindowLinksStandIn reads
// or changes g_standIn, and GetMenuWindowLinks hands out the table in g_links. That table starts
// with these answers and is replaced whole by each BindMenuWindowLinks call.
MenuWindowStandIn g_standIn;
CMMenuWindowLinks g_links = MenuWindowLinksStandIn();

MenuWindowStandIn& S() { return g_standIn; }

// A null entry leaves the default answer in place, so a caller may bind just some of the hooks.
template <typename T>
void Keep(T& hook, T bound) {
  if (bound) hook = bound;
}

}  // namespace

MenuWindowStandIn& GetMenuWindowStandIn() { return g_standIn; }

// Rebuilt in place, so references from GetMenuWindowStandIn stay valid.
void ResetMenuWindowStandIn() {
  g_standIn.~MenuWindowStandIn();
  new (&g_standIn) MenuWindowStandIn;
}

CMMenuWindowLinks MenuWindowLinksStandIn() {
  CMMenuWindowLinks l;
  l.requestGroup = [](int32_t group) {
    S().log.Add("RequestGroup(%d)", group);
    // With openChecks at 2, two isGroupOpen calls return true and the third false; group 0 is
    // closed at once.
    S().openLeft = group != 0 ? S().openChecks : 0;
  };
  l.isGroupOpen = [] { return S().openLeft > 0 ? (--S().openLeft, true) : false; };
  l.testFlags = [](uint32_t bits) { return (S().flags & bits) != 0; };
  l.clearFlags = [](uint32_t bits) {
    S().log.Add("ClearFlags(%u)", bits);
    S().flags &= ~bits;
  };
  l.hasDataMenu = [] { return S().dataMenu; };
  l.enterSavingState = [] { S().log.Add("EnterSavingState"); };
  l.pollSaveData = [] {
    if (S().outcomes.empty()) return S().outcome;
    const int32_t v = S().outcomes.front();
    S().outcomes.erase(S().outcomes.begin());
    return v;
  };
  l.enterAfterSaveState = [] { S().log.Add("EnterAfterSaveState"); };
  l.saveImage = [] { return S().image; };
  return l;
}

void BindMenuWindowLinks(const CMMenuWindowLinks& b) {
  // Starts from fresh defaults, so hooks from an earlier binding do not carry over.
  CMMenuWindowLinks l = MenuWindowLinksStandIn();
  Keep(l.requestGroup, b.requestGroup);
  Keep(l.isGroupOpen, b.isGroupOpen);
  Keep(l.testFlags, b.testFlags);
  Keep(l.clearFlags, b.clearFlags);
  Keep(l.hasDataMenu, b.hasDataMenu);
  Keep(l.enterSavingState, b.enterSavingState);
  Keep(l.pollSaveData, b.pollSaveData);
  Keep(l.enterAfterSaveState, b.enterAfterSaveState);
  Keep(l.saveImage, b.saveImage);
  g_links = l;
}

const CMMenuWindowLinks& GetMenuWindowLinks() { return g_links; }
