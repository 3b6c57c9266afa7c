// Menu pages and panels: every screen of the pause menu, the HUD's question
// box and the multiplayer screens is a page made by id through one factory
// into the 45-entry page table, with a tree of widgets under one root node
// and a panel of 2D sprites that follows the page's fade.
#pragma once

#include <cstdint>

struct CMMessageArg;
class CMWindow;
class CMWindowText;
struct VtgPacket;

inline constexpr int32_t kMenuPageCount = 45;  // ids 0..44; 0 is the plain root node

class CMMenuPanel {
 public:
  virtual ~CMMenuPanel() = default;
  // The arguments are each panel's own (x, y and a width for most).
  virtual void Layout(float x, float y, float width) = 0;
  // Shown: every frame piece takes "pmenuwin" + pictureOffset; every sprite
  // takes the layer.
  virtual void Show(bool visible, int32_t pictureOffset, int32_t layer) = 0;
  virtual void SetColour(float r, float g, float b, float a) = 0;
};

class CMMenuPage {
 public:
  CMMenuPage() = default;
  virtual ~CMMenuPage();
  CMMenuPage(const CMMenuPage&) = delete;
  CMMenuPage& operator=(const CMMenuPage&) = delete;

  // One frame of input: pad slot 0's combined words (held, pressed, repeat).
  virtual void Update(uint16_t held, uint16_t pressed, uint16_t repeat) = 0;
  // Every frame after Update; style -1 lets the page choose its variant.
  virtual void Show(uint8_t visible, int32_t style) = 0;

  // The page table. Factory returns the new page's root node (id 0: the
  // plain root node), null for ids outside 0..44; an existing page of the id
  // is replaced.
  static CMWindow* Factory(int32_t id);
  static void Destroy(int32_t id);
  static void DestroyAll();
  static CMMenuPage* Find(int32_t id);  // ids 1..44
  static CMWindow* GetPlainRoot();
  static void DrawRoot(VtgPacket* packet, int32_t layer);
  static void UpdateById(int32_t id);
  static void ShowById(int32_t id, uint8_t visible, int32_t style);
  static void MoveById(int32_t id, int32_t x, int32_t y);

  // The shared fade, one call a frame from a page's Show: -1 on the first
  // fade frame (the page rebuilds its texts), 1 on the others and the
  // landing frame, 0 when steady. colour is r, g, b or null for black.
  static int32_t UpdateFade(CMMenuPage* page, CMWindow* root, CMMenuPanel* panel, uint8_t visible,
                            int32_t pictureOffset, int32_t layer, const float* colour, float alphaMax);

  CMWindow* Root() const { return widgets ? widgets[0] : nullptr; }
  // Widget i, made as a text label.
  CMWindowText* TextWidget(int32_t i) const;
  // Input counts only while the page is steady and shown.
  bool TakesInput() const { return shown == 1 && target == 1; }
  // At the start of a rebuild: applies a pending move to the root node.
  void ApplyMove();
  // The root node goes to x, y at the page's next rebuild.
  void RequestMove(int32_t x, int32_t y) { moveX = x, moveY = y, movePending = 1; }
  // Lays the panel out at the root node's place (0, 0 without one); the last
  // argument is the panel's own. Nothing without a panel.
  void LayoutPanelAtRoot(CMMenuPanel* panel, float arg) const;

  // widgets[0] is the root node; the array is ours, the widgets go with the
  // root node's tree.
  CMWindow** widgets = nullptr;
  int32_t moveX = 0, moveY = 0;
  int32_t layer = 0;  // 0 under menu root 0, else under root 1
  uint8_t movePending = 0;
  int32_t shown = 0;
  int32_t target = 0;
  int32_t fadeLength = 0;
  int32_t fadeCounter = 0;

 protected:
  // Allocates the widget array of n handles and makes the root node.
  void MakeRoot(int32_t n);
  // Hangs widgets 1..n-1 under the root node, which stays hidden until the
  // page first shows.
  void AttachWidgets(int32_t n);
};

// The menu's fade length for new fades (0 until the manager first makes its
// roots, then 7).
int32_t GetMenuFadeLength();
void SetMenuFadeLength(int32_t frames);

// Font kind by language: 1 for indexes 0, 2 and 3, else 2.
int32_t MenuFontKind();

// Text helpers; every label is white in the language's font kind.
CMWindowText* CreateMessageText(int32_t group, int32_t index, int32_t x, int32_t y);
CMWindowText* CreateFormattedMessageText(int32_t group, int32_t index, const CMMessageArg* args, int32_t argCount,
                                         int32_t x, int32_t y);
void SetMessageText(CMWindowText* text, int32_t group, int32_t index);
void SetFormattedMessageText(CMWindowText* text, int32_t group, int32_t index, const CMMessageArg* args,
                             int32_t argCount);
// A list page's "page n of m" counter above its frame's right end: the
// message with both numbers, small font, right-aligned in 54 pixels.
CMWindowText* CreatePageCounter(int32_t group, int32_t index, int32_t page, int32_t pages, int32_t x);
// Sets a counter to page (from 0) of pages with group 26's text for the
// first, the last or a middle page.
void SetPageCounter(CMWindowText* counter, int32_t page, int32_t pages);
// "hh:mm" of a frame count (30 a second); hours are not limited.
void SetPlayTimeText(CMWindowText* text, int32_t frames);
// "ss:hh", seconds and hundredths; seconds are not wrapped.
void SetSecondsText(CMWindowText* text, int32_t frames);
// The caption the process manager keeps: a non-zero id shows one unless one
// is shown (true, or false when it cannot be made); 0 fades the shown one out
// (false without one).
bool ShowTelop(int32_t captionId, int32_t frames);
bool IsTelopFadeDone();
