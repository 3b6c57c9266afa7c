// The four frame kinds of 2D sprites.
#include "menu/MenuWinFrame.h"

#include <algorithm>

#include "iface/CMHud.h"
#include "iface/CMParticleMng.h"
#include "iface/CMSprite2D.h"
#include "menu/MenuSprites.h"

namespace {

// Builds menu frames out of separate 2D sprites kept in a caller's record: fixed corners, edges
// stretched between them and half-transparent or tinted fills behind. Create makes the pieces
// hidden, Layout gives them their place and size, Show and the colour functions change them
// afterwards, and Release hands the sprites back. Create has to come first, because it makes the
// array and sets the style that Layout reads; until then the other calls return without effect. At
// the end, a small class wraps the waku kind for event windows and is supplied through a bound
// factory.
constexpr CMSpriteUv kWindow1[8] = {{1, 1, 6, 6},   {1, 8, 3, 11},  {1, 13, 6, 18},  {8, 1, 11, 3},
                                    {8, 16, 11, 18}, {13, 1, 18, 6}, {16, 8, 18, 11}, {13, 13, 18, 18}};
constexpr CMSpriteUv kWindow2[8] = {{20, 1, 26, 7},  {1, 8, 3, 11},  {1, 13, 6, 18},  {8, 1, 11, 3},
                                    {8, 16, 11, 18}, {28, 1, 39, 7}, {32, 9, 39, 12}, {28, 14, 39, 20}};
constexpr CMSpriteUv kBar[3] = {{1, 8, 3, 11}, {8, 1, 11, 3}, {1, 1, 6, 6}};  // style 1, 2, others
constexpr CMSpriteUv kTab1[5] = {{1, 1, 6, 6}, {1, 8, 3, 11}, {8, 1, 11, 3}, {28, 1, 39, 7}, {32, 9, 39, 12}};
constexpr CMSpriteUv kTab2[5] = {{20, 1, 26, 7}, {1, 8, 3, 11}, {8, 1, 11, 3}, {41, 1, 58, 17}, {32, 9, 39, 12}};
constexpr CMSpriteUv kWaku[8] = {{62, 1, 89, 19},  {62, 20, 70, 24}, {62, 61, 89, 79},  {91, 4, 94, 7},
                                 {91, 73, 94, 76}, {96, 1, 123, 19}, {96, 20, 123, 24}, {96, 61, 123, 79}};

// Piece order of the window frame and the waku.
enum { kTopLeft, kLeft, kBottomLeft, kTop, kBottom, kTopRight, kRight, kBottomRight, kFill };
// Piece order of the tab.
enum { kTabTopLeft, kTabLeft, kTabTop, kTabTopRight, kTabRight, kTabFill, kTabRightFill };

constexpr uint32_t kPieceFlags = kSpritePixelExact | kSpriteUvRect;

// Clamped before the cast, as converting a negative or too large float to uint16_t is undefined.
// Fractions are dropped: 12.7 gives 12.
uint16_t Size(float v) { return static_cast<uint16_t>(std::clamp(v, 0.0f, 65535.0f)); }

// An array already there is kept and not resized, so a record must stay with the frame kind it was
// first created as. The entries start null.
void Alloc(MenuWinFrame* f, int32_t n) {
  if (!f->pieces) f->pieces = new CMSprite2D*[static_cast<size_t>(n)]();
}

// The uv edges are inclusive, hence the + 1: {1, 8, 3, 11} is a piece 3 wide and 4 high. The
// sprite keeps the pointer to the rectangle, so uv must outlive it; the constant tables above do.
CMSprite2D* MakePiece(const char* picture, const CMSpriteUv* uv, float depth) {
  CMSprite2D* s = CreateScreenSprite(FindScreenSpriteTexture(picture), depth);
  if (!s) return nullptr;
  s->uvRect = uv;
  s->width = static_cast<uint16_t>(uv->right - uv->left + 1);
  s->height = static_cast<uint16_t>(uv->bottom - uv->top + 1);
  s->flags = (s->flags | kPieceFlags) & ~kSpriteVisible;
  return s;
}

// The fill has no size until a layout sets one.
CMSprite2D* MakeFill(float depth, float r, float g, float b, float a) {
  CMSprite2D* s = CreateScreenRectSprite(0.0f, 0.0f, 0.0f, 0.0f, depth + 1.0f, 0.0f);
  if (!s) return nullptr;
  s->flags &= ~kSpriteVisible;
  s->r = r, s->g = g, s->b = b, s->a = a;
  return s;
}

// The edge pieces 0..edges-1 from the picture's uv rectangles, then the fill.
void MakePieces(MenuWinFrame* f, const char* picture, const CMSpriteUv* uv, int32_t edges, float depth,
                float fillAlpha) {
  for (int32_t i = 0; i < edges; ++i) f->pieces[i] = MakePiece(picture, &uv[i], depth);
  f->pieces[edges] = MakeFill(depth, 1.0f, 1.0f, 1.0f, fillAlpha);
}

using menusprites::Place;
void SetWidth(CMSprite2D* s, float w) {
  if (s) s->width = Size(w);
}
void SetHeight(CMSprite2D* s, float h) {
  if (s) s->height = Size(h);
}
void Colour(CMSprite2D* s, float r, float g, float b, float a) {
  if (s) s->r = r, s->g = g, s->b = b, s->a = a;
}
// The edge pieces before firstFill keep their own colours at alpha a; the
// fills from there on take the tint at half of it.
void Tint(MenuWinFrame* f, int32_t firstFill, int32_t n, float r, float g, float b, float a) {
  if (!f || !f->pieces) return;
  for (int32_t i = 0; i < firstFill; ++i) Colour(f->pieces[i], 1.0f, 1.0f, 1.0f, a);
  for (int32_t i = firstFill; i < n; ++i) Colour(f->pieces[i], r, g, b, a * 0.5f);
}
// A missing sprite counts as position 0 and size 0, so a layout that chains one piece to another
// still runs.
float Y(const CMSprite2D* s) { return s ? s->y : 0.0f; }
float H(const CMSprite2D* s) { return s ? s->height : 0.0f; }

// The array itself stays for the record's destructor, so the record can be created again, and a
// second release finds only null entries.
void Release(MenuWinFrame* f, int32_t n) {
  if (!f || !f->pieces) return;
  // The entries are cleared too: the sprites may be reclaimed before the
  // record goes.
  for (int32_t i = 0; i < n; ++i)
    if (CMSprite2D*& s = f->pieces[i]) s->flags &= ~kSpriteAlive, s = nullptr;
}

// Textured pieces take the picture; with untextured pieces the flags alone.
void Show(MenuWinFrame* f, int32_t n, bool visible, int32_t pictureOffset, int32_t layer) {
  if (!f || !f->pieces) return;
  // Variants of the picture are reached by their distance from this index. When the picture isn't
  // found, the pieces keep the texture they have and only the flags and layer change.
  const int32_t base = FindScreenSpriteTexture("pmenuwin");
  for (int32_t i = 0; i < n; ++i) {
    CMSprite2D* s = f->pieces[i];
    if (!s) continue;
    if (visible) {
      if (!(s->flags & kSpriteUntextured) && base >= 0) SetScreenSpriteTexture(s, base + pictureOffset);
      s->flags |= kSpriteVisible;
    } else {
      s->flags &= ~kSpriteVisible;
    }
    s->layer = static_cast<uint8_t>(layer);
  }
}

}  // namespace

// Only the arrays are freed here. The owner must call the matching Release first, since the sprite
// pointers are lost with the array.
MenuWinFrame::~MenuWinFrame() {
  delete[] pieces;
  delete[] second;
}

void CreateMenuWinFrame(MenuWinFrame* f, int32_t style, float depth) {
  if (!f) return;
  Alloc(f, kMenuWinFramePieces);
  // Any other style is stored as 1, so the layout's test for 2 always agrees with the uv table
  // chosen here.
  f->style = style == 2 ? 2 : 1;
  const CMSpriteUv* uv = f->style == 2 ? kWindow2 : kWindow1;
  MakePieces(f, "pmenuwin", uv, kFill, depth, 0.5f);
}

void ReleaseMenuWinFrame(MenuWinFrame* f) { Release(f, kMenuWinFramePieces); }

void LayoutMenuWinFrame(MenuWinFrame* f, float x, float y, float w, float h) {
  if (!f || !f->pieces) return;
  CMSprite2D** p = f->pieces;
  const bool two = f->style == 2;
  // These are the pixel sizes of the top corners in the uv tables: 6 x 6 on both sides for style
  // 1, 7 x 7 left and 12 x 7 right for style 2.
  const float tlw = two ? 7.0f : 6.0f, tlh = two ? 7.0f : 6.0f;
  const float trw = two ? 12.0f : 6.0f, trh = two ? 7.0f : 6.0f;
  // The frame is never smaller than its corners together, 12 x 12 for style 1 and 19 x 14 for
  // style 2, so the stretched edges can't get a negative length.
  const float W = std::max(w, tlw + trw), H0 = std::max(h, tlh + trh);
  const float e = H0 - tlh - trh;
  Place(p[kTopLeft], x, y);
  Place(p[kLeft], x, y + tlh);
  // Style 2's bottom left corner is 6 high, not 7, and the extra pixel makes up for it. With a
  // height of 40, e is 26, the edge is 27 high from y + 7, and the corner runs from y + 34 to y +
  // 40.
  SetHeight(p[kLeft], two ? e + 1.0f : e);
  // Placed from the edge's stored height, which has lost any fraction, so the corner joins the
  // edge as it is really drawn.
  Place(p[kBottomLeft], x, Y(p[kLeft]) + H(p[kLeft]));
  Place(p[kTop], x + tlw, y);
  SetWidth(p[kTop], W - tlw - trw);
  // The bottom edge is 3 high and the corner 6, so 3 down lines up their lower sides.
  Place(p[kBottom], x + tlw, Y(p[kBottomLeft]) + 3.0f);
  SetWidth(p[kBottom], W - tlw - trw);
  const float trx = x + W - trw;
  Place(p[kTopRight], trx, y);
  // The offset is the corner's width less the edge's, 12 - 8 or 6 - 3, which keeps their right
  // sides in line.
  Place(p[kRight], trx + (two ? 4.0f : 3.0f), y + trh);
  SetHeight(p[kRight], two ? e - 1.0f : e);
  Place(p[kBottomRight], trx, Y(p[kRight]) + H(p[kRight]));
  Place(p[kFill], x + 3.0f, y + 3.0f);
  // The fill ends underneath the right edge, leaving no gap. At a width of 100, style 1's fill
  // ends at x + 99 under an edge that starts at x + 97; style 2's ends at x + 94 under one from x
  // + 92.
  SetWidth(p[kFill], W - (two ? 9.0f : 4.0f));
  SetHeight(p[kFill], H0 - 4.0f);
}

void ShowMenuWinFrame(MenuWinFrame* f, bool visible, int32_t pictureOffset, int32_t layer) {
  Show(f, kMenuWinFramePieces, visible, pictureOffset, layer);
}

void SetMenuWinFrameColour(MenuWinFrame* f, float r, float g, float b, float a) {
  Tint(f, kFill, kMenuWinFramePieces, r, g, b, a);
}

void CreateMenuWinBar(MenuWinFrame* f, int32_t style, float depth) {
  if (!f) return;
  Alloc(f, kMenuWinBarPieces);
  f->style = style;
  f->pieces[0] = MakePiece("pmenuwin", &kBar[style == 1 ? 0 : style == 2 ? 1 : 2], depth);
}

void ReleaseMenuWinBar(MenuWinFrame* f) { Release(f, kMenuWinBarPieces); }

void LayoutMenuWinBar(MenuWinFrame* f, float x, float y, float w, float h) {
  if (!f || !f->pieces || !f->pieces[0]) return;
  CMSprite2D* s = f->pieces[0];
  Place(s, x, y);
  // The sprite's own size serves as the minimum, so it ratchets up: a style 1 bar starts 3 wide,
  // and a layout at 10 followed by one at 5 leaves it 10 wide.
  SetWidth(s, std::max(w, static_cast<float>(s->width)));
  SetHeight(s, std::max(h, static_cast<float>(s->height)));
}

void ShowMenuWinBar(MenuWinFrame* f, bool visible, int32_t pictureOffset, int32_t layer) {
  Show(f, kMenuWinBarPieces, visible, pictureOffset, layer);
}

// The colour arguments are ignored; the bar keeps its picture's colours and takes only the alpha.
void SetMenuWinBarColour(MenuWinFrame* f, float, float, float, float a) {
  if (f && f->pieces) Colour(f->pieces[0], 1.0f, 1.0f, 1.0f, a);
}

void CreateMenuWinTab(MenuWinFrame* f, int32_t style, float depth) {
  if (!f) return;
  Alloc(f, kMenuWinTabPieces);
  f->style = style;
  const CMSpriteUv* uv = style == 2 ? kTab2 : kTab1;
  MakePieces(f, "pmenuwin", uv, kTabFill, depth, 0.5f);
  // MakePieces ends with a single fill, so the tab's second one is added here.
  CMSprite2D* slant = f->pieces[kTabRightFill] = MakeFill(depth, 1.0f, 1.0f, 1.0f, 0.5f);
  if (style == 2 && slant) {
    // The slanted fill under the notch: a triangle whose shape the sprite
    // system draws from these points.
    slant->flags |= kSpriteTriangle;
    slant->uv = {0, 2, 3, 0xFFFF};
    slant->uvRect = nullptr;
    slant->width = 4, slant->height = 0xFFFE;
  }
}

void ReleaseMenuWinTab(MenuWinFrame* f) { Release(f, kMenuWinTabPieces); }

void LayoutMenuWinTab(MenuWinFrame* f, float x, float y, float w, float h) {
  if (!f || !f->pieces) return;
  CMSprite2D** p = f->pieces;
  const bool two = f->style == 2;
  const float tlw = two ? 7.0f : 6.0f, tlh = two ? 7.0f : 6.0f;
  const float trw = two ? 18.0f : 12.0f, trh = two ? 17.0f : 7.0f;
  // A tab has no bottom corners, so only the right corner limits its height: 7, or 17 for style 2.
  // It is never less than the left corner's, so both side edges keep a length of 0 or more.
  const float W = std::max(w, tlw + trw), H0 = std::max(h, trh);
  Place(p[kTabTopLeft], x, y);
  Place(p[kTabLeft], x, y + tlh);
  // The sides run straight down to y + H0 and no piece closes the bottom, which leaves the tab
  // open there.
  SetHeight(p[kTabLeft], H0 - tlh);
  Place(p[kTabTop], x + tlw, y);
  SetWidth(p[kTabTop], W - tlw - trw);
  Place(p[kTabTopRight], x + W - trw, y);
  Place(p[kTabRight], x + W - 8.0f, y + trh);
  SetHeight(p[kTabRight], H0 - trh);
  Place(p[kTabFill], x + 3.0f, y + 3.0f);
  // This fill stops exactly where the right one starts, at x + W - 17 for style 2 and x + W - 11
  // otherwise. Both are half transparent, so an overlap would show as a stripe.
  SetWidth(p[kTabFill], W - (two ? 20.0f : 14.0f));
  SetHeight(p[kTabFill], H0 - 2.0f);
  if (two) {
    Place(p[kTabRightFill], x + W - 17.0f, y);
    SetWidth(p[kTabRightFill], 12.0f);
    SetHeight(p[kTabRightFill], H0 + 1.0f);
  } else {
    Place(p[kTabRightFill], x + W - 11.0f, y + 3.0f);
    SetWidth(p[kTabRightFill], 6.0f);
    SetHeight(p[kTabRightFill], H0 - 2.0f);
  }
}

void ShowMenuWinTab(MenuWinFrame* f, bool visible, int32_t pictureOffset, int32_t layer) {
  Show(f, kMenuWinTabPieces, visible, pictureOffset, layer);
}

void SetMenuWinTabColour(MenuWinFrame* f, float r, float g, float b, float a) {
  Tint(f, kTabFill, kMenuWinTabPieces, r, g, b, a);
}

void CreateWakuFrame(MenuWinFrame* f, float depth) {
  if (!f) return;
  Alloc(f, kWakuFramePieces);
  f->style = 0;
  MakePieces(f, "waku", kWaku, kFill, depth, 1.0f);
}

void ReleaseWakuFrame(MenuWinFrame* f) { Release(f, kWakuFramePieces); }

void LayoutWakuFrame(MenuWinFrame* f, float x, float y, float w, float h) {
  if (!f || !f->pieces) return;
  CMSprite2D** p = f->pieces;
  // Twice the 28 x 19 corner, so opposite corners can touch but not overlap.
  const float W = std::max(w, 56.0f), H0 = std::max(h, 38.0f);
  Place(p[kTopLeft], x, y);
  Place(p[kLeft], x, y + 19.0f);
  SetHeight(p[kLeft], H0 - 38.0f);
  Place(p[kBottomLeft], x, y + H0 - 19.0f);
  Place(p[kTop], x + 28.0f, y + 3.0f);
  SetWidth(p[kTop], W - 56.0f);
  // The edge is 4 high, so it ends 3 pixels above the frame's bottom, mirroring the top edge's
  // inset of 3.
  Place(p[kBottom], x + 28.0f, y + H0 - 7.0f);
  SetWidth(p[kBottom], W - 56.0f);
  Place(p[kTopRight], x + W - 28.0f, y);
  Place(p[kRight], x + W - 28.0f, y + 19.0f);
  SetHeight(p[kRight], H0 - 38.0f);
  Place(p[kBottomRight], x + W - 28.0f, y + H0 - 19.0f);
  Place(p[kFill], x + 10.0f, y + 8.0f);
  SetWidth(p[kFill], W - 18.0f);
  SetHeight(p[kFill], H0 - 14.0f);
}

void ShowWakuFrame(MenuWinFrame* f, bool visible) {
  // Unlike the other kinds, only visibility changes; texture and layer stay as they were.
  if (!f || !f->pieces) return;
  for (int32_t i = 0; i < kWakuFramePieces; ++i)
    if (CMSprite2D* s = f->pieces[i]) s->flags = visible ? s->flags | kSpriteVisible : s->flags & ~kSpriteVisible;
}

void SetWakuFrameColour(MenuWinFrame* f, float r, float g, float b, float a) {
  if (!f || !f->pieces) return;
  // The reverse of Tint: here the edges take the colour, and the fill is black at half the alpha
  // whatever colour is asked for.
  for (int32_t i = 0; i < kFill; ++i) Colour(f->pieces[i], r, g, b, a);
  Colour(f->pieces[kFill], 0.0f, 0.0f, 0.0f, a * 0.5f);
}

namespace {

// The event windows' frame: a waku record whose sprites go with it.
class CMWakuWindowFrame final : public CMWindowFrame {
 public:
  explicit CMWakuWindowFrame(int32_t priority) { CreateWakuFrame(&frame_, static_cast<float>(priority)); }
  // The sprites are released here while the array still exists; the member's own destructor frees
  // the array just after.
  ~CMWakuWindowFrame() override { ReleaseWakuFrame(&frame_); }
  void Layout(float x, float y, float width, float height) override { LayoutWakuFrame(&frame_, x, y, width, height); }
  void Show(bool on) override { ShowWakuFrame(&frame_, on); }

 private:
  MenuWinFrame frame_;
};

}  // namespace

void BindMenuWakuFrame() {
  // Each call makes a new frame with a record of its own, its priority used as the sprite depth.
  // No pointer to it is kept here.
  BindWakuFrame([](int32_t priority) -> CMWindowFrame* { return new CMWakuWindowFrame(priority); });
}
