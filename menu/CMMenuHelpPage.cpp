// The help page and its panel.
#include "menu/CMMenuHelpPage.h"

#include "core/CMMessageArg.h"
#include "core/CMPadMng.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/CMMenuMng.h"
#include "menu/MenuSprites.h"
#include "ui/CMWindowText.h"
#include "ui/UiLanguage.h"

namespace {

// Shows paged help for the current menu group: a topic list first, then the text of the chosen
// topic. SelectTable maps the manager's current group to a table and derives topic and page
// counts, Refresh loads the matching messages into the nine text lines, and the panel draws the
// frame and icons from the values SetContent last gave it. Update changes the open topic, page or
// cursor and then runs SelectTable and Refresh, in that order. The manager opens the page; the
// page closes itself.
struct HelpEntry {
  int32_t group, count;
};
struct HelpTable {
  int32_t entries;  // the list and its topics
  HelpEntry list[6];
};

// Entry 0 of each table is the topic list, and its count is the number of topics, one less than
// entries. In the other entries the count is the number of pages. The first table has 5 entries:
// group 38 lists 4 topics, whose texts are groups 45 to 48. Keeping both counts in step is what
// makes cursor + 1 a valid index.
constexpr HelpTable kTables[] = {
    {5, {{38, 4}, {45, 1}, {46, 1}, {47, 1}, {48, 1}}},
    {4, {{39, 3}, {49, 1}, {46, 1}, {50, 2}}},
    {4, {{40, 3}, {51, 1}, {52, 1}, {53, 1}}},
    {3, {{41, 2}, {52, 1}, {53, 1}}},
    {6, {{42, 5}, {54, 1}, {55, 1}, {56, 2}, {57, 2}, {58, 1}}},
    {4, {{43, 3}, {59, 1}, {60, 1}, {61, 1}}},
    {2, {{44, 1}, {62, 1}}},
};

// Menu group -> help table, -1 for none.
int32_t TableOfGroup(int32_t group) {
  // The results index kTables, so the order there matters: group 4 uses table 2 and group 3 uses
  // table 3. Groups 5 and 11 share table 4.
  switch (group) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 3: return 3;
    case 5:
    case 11: return 4;
    case 7: return 5;
    case 6: return 6;
    default: return -1;
  }
}

constexpr CMSpriteUv kIconUv[CMMenuHelpPanel::kIcons] = {
    {0, 0, 18, 18}, {20, 0, 38, 18}, {60, 0, 78, 18}, {80, 0, 98, 18}, {40, 0, 58, 18}};
constexpr float kPanelDepth = 80.0f;
constexpr int32_t kHelpHeight = 160;
constexpr uint8_t kWhite[4] = {255, 255, 255, 255};
constexpr uint8_t kGrey[4] = {128, 128, 128, 255};
// Slot 10, after the text lines in slots 1 to 9, so the page asks MakeRoot for 11 slots.
constexpr int32_t kCounter = 1 + CMMenuHelpPage::kLines;

}  // namespace

int32_t MenuHelpWidth() { return IsEastAsianLanguage(UiLanguage()) ? 384 : 464; }

CMMenuHelpPanel::CMMenuHelpPanel() {
  CreateMenuWinFrame(&frame_, 2, kPanelDepth);
  SetMenuWinFrameColour(&frame_, 1.0f, 1.0f, 1.0f, 1.0f);
  const int32_t set = FindScreenSpriteTexture("pmenuicon");
  for (int32_t i = 0; i < kIcons; ++i) {
    CMSprite2D* s = icons_[i] = CreateScreenSprite(set, kPanelDepth - 2.0f);
    if (!s) continue;
    // The sprite holds a pointer to the rectangle, so the table must outlive it; namespace scope
    // ensures that.
    s->uvRect = &kIconUv[i];
    s->width = s->height = 19;
    s->flags = (s->flags | kSpritePixelExact | kSpriteUvRect) & ~kSpriteVisible;
  }
}

CMMenuHelpPanel::~CMMenuHelpPanel() { Release(); }

void CMMenuHelpPanel::Release() {
  ReleaseMenuWinFrame(&frame_);
  menusprites::FreeAll(icons_);
}

void CMMenuHelpPanel::Layout(float x, float y, float) {
  LayoutMenuWinFrame(&frame_, x, y, static_cast<float>(MenuHelpWidth()), static_cast<float>(kHelpHeight));
  // 21 is 5 + 16, the offset the page gives its second text line, so icon i lines up with line i +
  // 1.
  for (int32_t i = 0; i < kIcons; ++i)
    if (CMSprite2D* s = icons_[i]) s->x = x + 24.0f, s->y = y + 21.0f + 16.0f * static_cast<float>(i);
}

void CMMenuHelpPanel::Show(bool visible, int32_t pictureOffset, int32_t layer) {
  ShowMenuWinFrame(&frame_, visible, pictureOffset, layer);
  // Pages count from 0, so the icons belong to the second page of topics 50 and 57. Both have two
  // pages in kTables; renumbering or repaging them means changing this test too.
  const bool icons = visible && (group_ == 50 || group_ == 57) && page_ == 1;
  for (CMSprite2D* s : icons_) menusprites::Show(s, icons, layer);
}

void CMMenuHelpPanel::SetColour(float r, float g, float b, float a) {
  SetMenuWinFrameColour(&frame_, r, g, b, a);
  menusprites::SetAlpha(icons_, a);
}

void CMMenuHelpPanel::SetContent(int32_t cursor, int32_t group, int32_t page) {
  cursor_ = cursor, group_ = group, page_ = page;
}

CMMenuHelpPage::CMMenuHelpPage() {
  const bool eastAsian = IsEastAsianLanguage(UiLanguage());
  const int32_t width = MenuHelpWidth();
  const int32_t x = eastAsian ? 40 : 10, y = 68;
  MakeRoot(kCounter + 1);
  CMWindow* root = Root();
  if (root) root->SetPosition(x, y);
  RequestMove(x, y);
  layer = 1;
  for (int32_t i = 0; i < kLines; ++i) {
    // Group 46 is only a starting text; Refresh replaces it at the end of the constructor.
    CMWindowText* line = CreateMessageText(46, i, 8, 5 + 16 * i);
    widgets[1 + i] = line;
    if (root && line) root->AddChild(line);
  }
  CMWindowText* counter = CreatePageCounter(30, 1, 1, 1, width - 54);
  widgets[kCounter] = counter;
  if (counter) {
    counter->SetVisible(false);
    if (root) root->AddChild(counter);
  }
  // The manager stores the new current group before it creates pages, so the lookup already finds
  // the right table.
  SelectTable();
  if (root) root->SetVisible(false);
  panel = new CMMenuHelpPanel;
  Refresh();
}

CMWindowText* CMMenuHelpPage::Line(int32_t i) const {
  return widgets && i >= 0 && i < kLines ? static_cast<CMWindowText*>(widgets[1 + i]) : nullptr;
}

CMWindowText* CMMenuHelpPage::Counter() const { return widgets ? static_cast<CMWindowText*>(widgets[kCounter]) : nullptr; }

int32_t CMMenuHelpPage::CurrentGroup() const {
  if (tableIndex < 0) return 0;
  return kTables[tableIndex].list[openTopic].group;
}

// Resets page to 0, so a caller that wants another page must set it afterwards. openTopic must be
// set beforehand, because the page count depends on it.
void CMMenuHelpPage::SelectTable() {
  tableIndex = static_cast<int8_t>(TableOfGroup(CMMenuMng::GetCurrentGroup()));
  pageCount = 1;
  page = 0;
  topicCount = 0;
  if (tableIndex < 0) return;
  const HelpTable& t = kTables[tableIndex];
  topicCount = static_cast<uint8_t>(t.list[0].count);
  // A topic number too high for this group's table falls back to the list, which keeps the index
  // in CurrentGroup in range.
  if (openTopic >= t.entries) openTopic = 0;
  if (openTopic != 0) pageCount = static_cast<uint8_t>(t.list[openTopic].count);
}

void CMMenuHelpPage::Refresh() {
  const int32_t group = CurrentGroup();
  for (int32_t i = 0; i < kLines; ++i) {
    CMWindowText* line = Line(i);
    if (!line) continue;
    SetMessageText(line, group, page * kLines + i);
    // In the list only the cursor's line is white; in a topic every line is.
    line->SetColor(openTopic != 0 || i == cursor ? kWhite : kGrey);
    line->SetVisible(tableIndex >= 0);
  }
  if (CMWindowText* counter = Counter()) {
    counter->SetVisible(pageCount >= 2);
    if (pageCount >= 2) SetPageCounter(counter, page, pageCount);
  }
  if (panel) panel->SetContent(cursor, group, page);
}

void CMMenuHelpPage::Update(uint16_t, uint16_t pressed, uint16_t repeat) {
  if (!helpOpen || !TakesInput()) {
    // Clearing these while closed or without input makes the help start again at the first topic
    // of the list.
    cursor = openTopic = 0;
  } else {
    int32_t newPage = page, newCursor = cursor;
    bool accepted = false;
    if (pressed & kPadSelect) {
      CloseHelp();
      accepted = true;
    } else if (pressed & kPadCancel) {
      if (openTopic == 0) {
        CloseHelp();
      } else {
        // The cursor is left alone, so the list comes back on the topic just read.
        openTopic = 0;
        newPage = 0;
      }
      accepted = true;
    } else if ((pressed & kPadConfirm) && openTopic == 0) {
      openTopic = static_cast<uint8_t>(cursor + 1);
      newPage = 0;
      accepted = true;
    } else if ((repeat & kPadLeft) && openTopic != 0) {
      // Paging stops at the first and last page, unlike the cursor, which wraps: with 4 topics, up
      // from 0 gives 3.
      if (page > 0) newPage = page - 1, accepted = true;
    } else if ((repeat & kPadRight) && openTopic != 0) {
      if (page < pageCount - 1) newPage = page + 1, accepted = true;
    } else if ((repeat & kPadUp) && openTopic == 0 && topicCount > 0) {
      newCursor = cursor == 0 ? topicCount - 1 : cursor - 1;
      accepted = true;
    } else if ((repeat & kPadDown) && openTopic == 0 && topicCount > 0) {
      newCursor = cursor + 1 >= topicCount ? 0 : cursor + 1;
      accepted = true;
    }
    if (accepted) {
      // SelectTable clears page, which is why the new page waits in a local until after this call.
      SelectTable();
      page = static_cast<uint8_t>(newPage);
      cursor = static_cast<uint8_t>(newCursor);
      Refresh();
    }
  }
  LayoutPanelAtRoot(panel, 80.0f);
}

void CMMenuHelpPage::Show(uint8_t visible, int32_t style) {
  if (style == -1) style = 4;
  static constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
  // The manager asks for this page every frame along with the rest of the group; helpOpen decides
  // whether it really appears.
  const int32_t r = UpdateFade(this, Root(), panel, visible && helpOpen, style, 2, kBlack, 1.5f);
  if (r == -1) {
    ApplyMove();
    Refresh();
  } else if (r == 0) {
    steadyShown = shown == 1;
  }
}
