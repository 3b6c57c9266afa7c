// The menu manager's state and its frame step.
#include "menu/CMMenuMng.h"

#include <cstdio>

#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "menu/CMMenuHelpPage.h"
#include "menu/CMMenuPage.h"
#include "menu/CMMenuState.h"
#include "ui/CMWindowButtonGuide.h"
#include "ui/CMWindowMng.h"
#include "ui/CMWindowPart.h"

namespace {

// Keeps one group of menu pages alive at a time and steps it once a frame. RequestGroup only
// records a wish; Update hides the old pages, destroys them when the first is hidden, builds the
// next group under two roots and then updates and shows each page. Focus, mode, request bits and
// flags sit in one static State that pages use to talk to each other. Pages must be destroyed
// before the roots, because they hold pointers to widgets in those trees.
struct Group {
  int32_t count;
  int32_t ids[10];
};

// Indexed by group number. The first id matters most: it takes the focus when the group is built,
// and the group is destroyed once that page is hidden. The rest of the order is the order of
// creation and of each frame's updates. The count must match the ids given.
constexpr Group kGroups[kMenuGroupCount] = {
    {0, {}},
    {3, {1, 2, 43}},
    {2, {6, 43}},
    {5, {8, 7, 9, 10, 43}},
    {7, {7, 10, 13, 8, 9, 3, 43}},
    {8, {5, 4, 12, 11, 14, 13, 15, 43}},
    {2, {19, 43}},
    {3, {16, 17, 43}},
    {4, {18, 44, 20, 21}},
    {5, {31, 32, 33, 34, 41}},
    {10, {26, 24, 22, 27, 28, 29, 30, 25, 23, 41}},
    {10, {5, 4, 12, 11, 14, 13, 15, 43, 29, 41}},
    {8, {35, 36, 37, 38, 39, 40, 14, 41}},
    {1, {41}},
};

struct State {
  int32_t currentGroup = 0;
  int32_t requestedGroup = 0;
  CMWindow* root0 = nullptr;
  CMWindow* root1 = nullptr;
  int32_t focusedPage = 0;
  int32_t returnPage = 0;
  int32_t mode = 0;
  uint32_t requests[2] = {};
  // Page id plus one, so that 0 can mean no change: page 15 is stored as 16.
  int32_t pendingFocus = 0;
  uint32_t flags = 0;
  CTStatusView* pageStatus = nullptr;
};

State g;

// An unknown group falls back to the empty group 0, so callers get a valid reference.
const Group& GroupOf(int32_t group) { return kGroups[group >= 0 && group < kMenuGroupCount ? group : 0]; }

CMWindow* NewRoot() {
  CMWindow* root = new CMWindowRect;
  if (root) root->SetPosition(0, 0), root->SetWidth(0), root->SetHeight(0);
  return root;
}

void DestroyGroupPages(int32_t group) {
  const Group& gr = GroupOf(group);
  for (int32_t i = 0; i < gr.count; ++i) CMMenuPage::Destroy(gr.ids[i]);
}

// The page trees hang under the roots, so a page's widgets go with them;
// the pages themselves are destroyed on their own.
const bool g_registered = [] {
  RegisterMenuReset([] {
    // Must run before the state is overwritten, or the pointers to the roots would be lost while
    // the pages still exist.
    CMMenuMng::Close();
    g = State{};
  });
  return true;
}();

}  // namespace

namespace CMMenuMng {

// Root 0 exists only while a group with pages is built, so it doubles as the open flag.
bool IsOpen() { return g.root0 != nullptr; }

void CreateRoots() {
  (void)g_registered;
  SetMenuFadeLength(kMenuFadeFrames);
  g.root0 = NewRoot();
  g.root1 = NewRoot();
}

void DestroyRoots() {
  // Page objects keep pointers to their widgets: the pages of the current
  // group are destroyed first by the callers that also drop the roots.
  delete g.root1;
  g.root1 = nullptr;
  delete g.root0;
  g.root0 = nullptr;
}

void Close() {
  // Pages go before the roots whose trees hold their widgets.
  if (g.currentGroup != 0) DestroyGroupPages(g.currentGroup);
  DestroyRoots();
  // Clearing both keeps the next Update from carrying out an old request.
  g.currentGroup = g.requestedGroup = 0;
}

void RequestGroup(int32_t group) {
  if (group < 0 || group >= kMenuGroupCount) {
    std::fprintf(stderr, "menu: group %d does not exist; the request is ignored\n", static_cast<int>(group));
    return;
  }
  // Only the latest request counts: asking for 5 and then 3 before the switch builds just 3.
  g.requestedGroup = group;
  if (group == 0) SetButtonGuide(0, 1, -1, -1);
}

CMWindow* Update() {
  // False while a change is pending, which makes the loop below ask the old pages to hide.
  bool show = g.requestedGroup == g.currentGroup;
  if (!show) {
    const Group& current = GroupOf(g.currentGroup);
    if (current.count > 0) {
      const CMMenuPage* first = CMMenuPage::Find(current.ids[0]);
      // Only the first page is checked, and a missing one counts as hidden. The others are
      // destroyed with it, whatever their fade has reached.
      if (!first || first->shown == 0) {
        // Closing with this flag set leads to group 10 instead. It has to happen before
        // requestedGroup is copied below.
        if (g.requestedGroup == 0 && TestFlags(8)) RequestGroup(10);
        DestroyGroupPages(g.currentGroup);
        g.currentGroup = g.requestedGroup;
        UpdateParticleMng();
      }
    } else {
      g.currentGroup = g.requestedGroup;
    }
    if (g.currentGroup == g.requestedGroup) {
      if (g.root0) DestroyRoots();
      const Group& next = GroupOf(g.currentGroup);
      if (next.count > 0) {
        CreateRoots();
        SetFocus(next.ids[0]);
        // After SetFocus on purpose: this drops the pending change it queued but keeps
        // focusedPage, so the group starts with its focus settled. Flags survive the switch.
        ResetRequests();
        for (int32_t i = 0; i < next.count; ++i) {
          CMWindow* node = CMMenuPage::Factory(next.ids[i]);
          const CMMenuPage* page = CMMenuPage::Find(next.ids[i]);
          CMWindow* parent = page && page->layer != 0 ? g.root1 : g.root0;
          if (node && parent) parent->AddChild(node);
        }
      }
      show = true;
    }
  }

  // Looked up again, because the switch above may have changed the group.
  const Group& current = GroupOf(g.currentGroup);
  if (current.count > 0) {
    auto* help = static_cast<CMMenuHelpPage*>(CMMenuPage::Find(kMenuHelpPage));
    const CMPadState* pad = GetPadState(0);
    // SELECT is ignored while a change is pending and in groups that have no help page.
    if (help && g.requestedGroup == g.currentGroup && !help->IsHelpOpen() && pad &&
        (pad->buttons.pressed & kPadSelect))
      help->OpenHelp();
    // Each page is updated and shown before the next, so a request posted by one page reaches
    // later ids in the same frame and earlier ids in the next.
    for (int32_t i = 0; i < current.count; ++i) {
      CMMenuPage::UpdateById(current.ids[i]);
      CMMenuPage::ShowById(current.ids[i], show ? 1 : 0, -1);
    }
  }
  // Applied after all pages have run, so with MoveFocus no later page finds itself focused in the
  // same frame and reacts to the same press.
  if (g.pendingFocus > 0) g.focusedPage = g.pendingFocus - 1, g.pendingFocus = 0;
  if (g.root0) UpdateParticleMng();
  return g.root0;
}

void Draw(VtgPacket* packet, int32_t layer) {
  CMWindowMng* windows = GetWindowMng();
  if (!windows) return;
  windows->BeginDraw(packet);
  CMWindow* root = layer == 0 ? g.root0 : layer == 1 ? g.root1 : nullptr;
  if (root) root->Draw(packet);
  windows->EndDraw(packet);
}

void ResetRequests() {
  g.mode = 0;
  g.requests[0] = g.requests[1] = 0;
  g.pendingFocus = 0;
}

void SetFocus(int32_t id) {
  g.focusedPage = id;
  g.pendingFocus = id + 1;
  g.returnPage = 0;
}

// Remembers one page, not a stack: a second move overwrites it. Moving from 5 to 15 saves 5, and
// ReturnFocus then queues 5 again. Without a saved page ReturnFocus queues page 0.
void MoveFocus(int32_t id) {
  g.returnPage = g.focusedPage;
  g.pendingFocus = id + 1;
}

void ReturnFocus() {
  g.pendingFocus = g.returnPage + 1;
  g.returnPage = 0;
}

bool IsFocused(int32_t id) { return g.focusedPage == id; }
int32_t GetPendingFocus() { return g.pendingFocus - 1; }
int32_t GetFocus() { return g.focusedPage; }

void PostRequest(int32_t n) {
  // Request 37 is bit 5 of word 1.
  if (n >= 0 && n < 64) g.requests[n / 32] |= 1u << (n % 32);
}

bool TakeRequest(int32_t n) {
  if (n < 0 || n >= 64) return false;
  const uint32_t bit = 1u << (n % 32);
  if (!(g.requests[n / 32] & bit)) return false;
  // Taking a request clears it, so only the first page to ask gets it.
  g.requests[n / 32] &= ~bit;
  return true;
}

int32_t SetMode(int32_t mode) {
  const int32_t previous = g.mode;
  g.mode = mode;
  return previous;
}

int32_t GetMode() { return g.mode; }
void SetFlags(uint32_t bits) { g.flags |= bits; }
void ClearFlags(uint32_t bits) { g.flags &= ~bits; }
bool TestFlags(uint32_t bits) { return (g.flags & bits) != 0; }

bool IsHelpOpen() {
  auto* help = static_cast<CMMenuHelpPage*>(CMMenuPage::Find(kMenuHelpPage));
  return help && help->IsHelpOpen();
}

// Only the pointer is kept and nothing here deletes it, so the status must stay alive while it is
// set.
void SetPageStatus(CTStatusView* status) { g.pageStatus = status; }
CTStatusView* GetPageStatus() { return g.pageStatus; }

int32_t GetCurrentGroup() { return g.currentGroup; }
int32_t GetRequestedGroup() { return g.requestedGroup; }
CMWindow* GetRoot(int32_t layer) { return layer == 0 ? g.root0 : layer == 1 ? g.root1 : nullptr; }

int32_t GetGroupPages(int32_t group, const int32_t** ids) {
  if (group < 0 || group >= kMenuGroupCount) return 0;
  // Left untouched for a group out of range. Only the first count ids are meaningful; the
  // remaining slots are zero.
  if (ids) *ids = kGroups[group].ids;
  return kGroups[group].count;
}

}  // namespace CMMenuMng
