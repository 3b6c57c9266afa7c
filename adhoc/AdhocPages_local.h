// What the connection, versus and exchange pages share: their sounds, the
// language's layout, their texts under the page's root node and the menu's
// state they watch. Included only from inside adhoc/.
#pragma once

#include <cstdint>

#include "adhoc/NetNotice.h"
#include "flow/CMMenuLinks.h"
#include "menu/CMMenuMng.h"
#include "menu/CMMenuPage.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindow.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowText.h"

namespace adhocpages {

// Languages 0, 2 and 3 set their texts narrower.
inline bool Narrow() { return menusprites::WideGlyphs(); }

// A message text hung under the page's root node.
inline CMWindowText* AddText(CMWindow* root, int32_t group, int32_t index, int32_t x, int32_t y) {
  CMWindowText* t = CreateMessageText(group, index, x, y);
  if (t && root) root->AddChild(t);
  return t;
}

// Text i of the n that stand from widget first on; null outside them.
inline CMWindowText* TextInRun(const CMMenuPage* page, int32_t first, int32_t i, int32_t n) {
  return i >= 0 && i < n ? page->TextWidget(first + i) : nullptr;
}

inline void SetShown(CMWindow* w, bool on) {
  if (w) w->SetVisible(on);
}

// The root goes to its place at once, as a move of the final view does.
inline void PlaceRoot(CMMenuPage* page, int32_t x, int32_t y) {
  page->RequestMove(x, y);
  if (CMWindow* root = page->Root()) root->SetPosition(x, y);
}

inline void Guide(int32_t a, int32_t b = -1) { SetButtonGuide(a, b, -1, -1); }

inline int32_t Mode() { return CMMenuMng::GetMode(); }
inline bool NoticeShowing() { return GetNetNotices().Showing(); }

// Without a hook the stick counts as inserted.
inline bool StickInserted() {
  const CMMenuLinks& l = GetMenuLinks();
  return !l.isMemoryStickInserted || l.isMemoryStickInserted(0);
}

}  // namespace adhocpages
