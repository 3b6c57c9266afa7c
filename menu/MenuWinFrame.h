// The menus' frames of 2D sprites: the nine-piece window frame, the one-piece
// bar, the seven-piece tab and the nine-piece decorative "waku" frame, cut
// from "pmenuwin" (and its variants "pmenuwin1".."pmenuwin5") and "waku".
// Fills are untextured rectangles one depth behind their edges.
#pragma once

#include <cstdint>

struct CMSprite2D;

// The record every frame function works on; the caller owns it (usually in
// its panel). Release drops the pieces (their sprites go back to the pool at
// the next manager update); the arrays go with the record.
struct MenuWinFrame {
  MenuWinFrame() = default;
  ~MenuWinFrame();
  MenuWinFrame(const MenuWinFrame&) = delete;
  MenuWinFrame& operator=(const MenuWinFrame&) = delete;

  CMSprite2D** pieces = nullptr;  // 9, 1 or 7 by kind; an entry is null without a sprite
  void** second = nullptr;        // left empty by the frame functions
  int32_t style = 0;
};

inline constexpr int32_t kMenuWinFramePieces = 9;
inline constexpr int32_t kMenuWinBarPieces = 1;
inline constexpr int32_t kMenuWinTabPieces = 7;
inline constexpr int32_t kWakuFramePieces = 9;

// The window frame: style 2 or 1 (any other style).
void CreateMenuWinFrame(MenuWinFrame* f, int32_t style, float depth);
void ReleaseMenuWinFrame(MenuWinFrame* f);
void LayoutMenuWinFrame(MenuWinFrame* f, float x, float y, float width, float height);
void ShowMenuWinFrame(MenuWinFrame* f, bool visible, int32_t pictureOffset, int32_t layer);
void SetMenuWinFrameColour(MenuWinFrame* f, float r, float g, float b, float a);

// The bar: style 1 the vertical edge piece, 2 the horizontal one, others the
// corner; it never shrinks below its last size.
void CreateMenuWinBar(MenuWinFrame* f, int32_t style, float depth);
void ReleaseMenuWinBar(MenuWinFrame* f);
void LayoutMenuWinBar(MenuWinFrame* f, float x, float y, float width, float height);
void ShowMenuWinBar(MenuWinFrame* f, bool visible, int32_t pictureOffset, int32_t layer);
void SetMenuWinBarColour(MenuWinFrame* f, float r, float g, float b, float a);

// The tab: style 2 has the notched corner and a slanted right fill.
void CreateMenuWinTab(MenuWinFrame* f, int32_t style, float depth);
void ReleaseMenuWinTab(MenuWinFrame* f);
void LayoutMenuWinTab(MenuWinFrame* f, float x, float y, float width, float height);
void ShowMenuWinTab(MenuWinFrame* f, bool visible, int32_t pictureOffset, int32_t layer);
void SetMenuWinTabColour(MenuWinFrame* f, float r, float g, float b, float a);

// The waku frame, at least 56 x 38.
void CreateWakuFrame(MenuWinFrame* f, float depth);
void ReleaseWakuFrame(MenuWinFrame* f);
void LayoutWakuFrame(MenuWinFrame* f, float x, float y, float width, float height);
void ShowWakuFrame(MenuWinFrame* f, bool visible);
void SetWakuFrameColour(MenuWinFrame* f, float r, float g, float b, float a);

// Binds the waku frame that event scripts' windows ask for (iface/CMHud.h).
void BindMenuWakuFrame();
