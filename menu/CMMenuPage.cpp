// The page table, the factory and the fade every page shares.
#include "menu/CMMenuPage.h"


#include "core/CMPadMng.h"
#include "menu/CMMenuPageTable.h"
#include "menu/CMMenuState.h"
#include "ui/CMWindowPart.h"

namespace {

// Keeps one slot per page id and runs a page's life through it: Factory makes and stores the page,
// the ById calls look it up and pass on input, visibility or a move, and Destroy empties the slot.
// Id 0 stands apart as a bare root node with no page behind it. UpdateFade carries a page's shown
// state towards its target and sets the alpha of root node and panel together.
CMMenuPage* g_pages[kMenuPageCount] = {};
CMWindow* g_plainRoot = nullptr;
int32_t g_fadeLength = 0;

bool IsPageId(int32_t id) { return id >= 1 && id < kMenuPageCount; }

// Scales to a byte from either range: with alphaMax 128 an a of 64 gives 127, and with alphaMax
// 0.5 an a of 0.5 also gives 127. The clamp matters for the steady call, which passes alphaMax as
// a with a limit of 1, so 128 would otherwise reach 32640.
void SetRootAlpha(CMWindow* root, float a, float alphaMax) {
  if (!root) return;
  float v = alphaMax > 1.0f ? a * 255.0f / alphaMax : a * 255.0f;
  int32_t alpha = static_cast<int32_t>(v);
  if (alpha > 255) alpha = 255;
  if (alpha < 0) alpha = 0;
  const uint8_t rgba[4] = {255, 255, 255, static_cast<uint8_t>(alpha)};
  root->SetColor(rgba);
}

// Destroying every page is also what a reset between runs does.
const bool g_registered = [] {
  RegisterMenuReset([] {
    CMMenuPage::DestroyAll();
    g_fadeLength = 0;
  });
  return true;
}();

}  // namespace

CMMenuPage::~CMMenuPage() { delete[] widgets; }

void CMMenuPage::MakeRoot(int32_t n) {
  // The trailing parentheses zero the array, so handles a page leaves unset are null and
  // AttachWidgets can skip them. n must be at least 1 for the root node.
  widgets = new CMWindow*[static_cast<size_t>(n)]();
  widgets[0] = new CMWindowRect;
  if (widgets[0]) {
    widgets[0]->SetPosition(0, 0);
    widgets[0]->SetWidth(0);
    widgets[0]->SetHeight(0);
  }
}

void CMMenuPage::AttachWidgets(int32_t n) {
  CMWindow* root = Root();
  if (!root) return;
  for (int32_t i = 1; i < n; ++i)
    if (widgets[i]) root->AddChild(widgets[i]);
  root->SetVisible(false);
}

void CMMenuPage::ApplyMove() {
  if (!movePending) return;
  if (CMWindow* root = Root()) {
    root->SetPosition(moveX, moveY);
    root->SetWidth(0);
    root->SetHeight(0);
  }
  movePending = 0;
}

void CMMenuPage::LayoutPanelAtRoot(CMMenuPanel* panel, float arg) const {
  if (!panel) return;
  const CMWindow* root = Root();
  panel->Layout(root ? root->GetX() : 0.0f, root ? root->GetY() : 0.0f, arg);
}

CMWindow* CMMenuPage::Factory(int32_t id) {
  (void)g_registered;
  if (id == 0) {
    Destroy(0);
    g_plainRoot = new CMWindowRect;
    if (g_plainRoot) {
      g_plainRoot->SetPosition(0, 0);
      g_plainRoot->SetWidth(0);
      g_plainRoot->SetHeight(0);
    }
    return g_plainRoot;
  }
  if (!IsPageId(id)) return nullptr;
  // The old page goes before the new one is made, so when MakeMenuPage returns null the slot stays
  // empty.
  Destroy(id);
  CMMenuPage* page = MakeMenuPage(id);
  if (!page) return nullptr;
  g_pages[id] = page;
  // With shown and target both 0, a Show that goes through UpdateFade settles at once as hidden
  // and starts no fade.
  page->Show(0, 1);
  return page->Root();
}

void CMMenuPage::Destroy(int32_t id) {
  if (id == 0) {
    delete g_plainRoot;
    g_plainRoot = nullptr;
    return;
  }
  if (!IsPageId(id) || !g_pages[id]) return;
  CMMenuPage* page = g_pages[id];
  // The slot is cleared before the delete, so Find can't return a page whose destructor is
  // running.
  g_pages[id] = nullptr;
  delete page;
}

void CMMenuPage::DestroyAll() {
  for (int32_t id = 0; id < kMenuPageCount; ++id) Destroy(id);
}

CMMenuPage* CMMenuPage::Find(int32_t id) { return IsPageId(id) ? g_pages[id] : nullptr; }

CMWindow* CMMenuPage::GetPlainRoot() { return g_plainRoot; }

void CMMenuPage::DrawRoot(VtgPacket* packet, int32_t layer) {
  if (layer == 0 && g_plainRoot) g_plainRoot->Draw(packet);
}

void CMMenuPage::UpdateById(int32_t id) {
  CMMenuPage* page = Find(id);
  if (!page) return;
  // Without a pad state the page is still updated with zero input, because Update may also do work
  // for each frame, such as laying out a panel.
  const CMPadState* pad = GetPadState(0);
  if (pad)
    page->Update(pad->directions.current, pad->directions.pressed, pad->directions.repeat);
  else
    page->Update(0, 0, 0);
}

void CMMenuPage::ShowById(int32_t id, uint8_t visible, int32_t style) {
  if (CMMenuPage* page = Find(id)) page->Show(visible, style);
}

void CMMenuPage::MoveById(int32_t id, int32_t x, int32_t y) {
  if (CMMenuPage* page = Find(id)) page->RequestMove(x, y);
}

int32_t CMMenuPage::UpdateFade(CMMenuPage* page, CMWindow* root, CMMenuPanel* panel, uint8_t visible,
                               int32_t pictureOffset, int32_t layer, const float* colour, float alphaMax) {
  const float r = colour ? colour[0] : 0.0f, g = colour ? colour[1] : 0.0f, b = colour ? colour[2] : 0.0f;
  if (visible) {
    if (page->target != 1) page->target = 1, page->fadeLength = page->fadeCounter = g_fadeLength;
    if (panel) panel->Show(true, pictureOffset, layer);
    if (root) root->SetVisible(true);
  } else if (page->target != 0) {
    page->target = 0, page->fadeLength = page->fadeCounter = g_fadeLength;
  }

  // Turning back during a fade ends it here: a page hidden while fading in has shown 0 and target
  // 0 again, so it vanishes at once.
  if (page->shown == page->target) {
    if (page->shown == 1) {
      if (panel) panel->SetColour(r, g, b, alphaMax);
      if (root) root->SetVisible(true);
      SetRootAlpha(root, alphaMax, 1.0f);
    } else {
      if (panel) panel->SetColour(0.0f, 0.0f, 0.0f, 0.0f), panel->Show(false, pictureOffset, layer);
      if (root) root->SetVisible(false);
    }
    return 0;
  }

  int32_t result = 1;
  float a;
  if (page->fadeCounter > 0) {
    if (page->fadeCounter == page->fadeLength) result = -1;
    // With length 7 the counter runs from 7 to 1 and a from 1/7 to the full alphaMax; the eighth
    // call lands and the ninth returns 0. With length 0 the first call lands and returns 1, never
    // -1.
    a = (1.0f - static_cast<float>(page->fadeCounter - 1) / static_cast<float>(page->fadeLength)) * alphaMax;
    --page->fadeCounter;
  } else {
    page->shown = page->target;
    a = alphaMax;
  }
  if (page->target == 0) a = alphaMax - a;
  if (panel) panel->SetColour(r, g, b, a);
  SetRootAlpha(root, a, alphaMax);
  return result;
}

int32_t GetMenuFadeLength() { return g_fadeLength; }
void SetMenuFadeLength(int32_t frames) { g_fadeLength = frames; }

