// The window manager: the one object a screen creates first. It owns the two
// picture fonts, the pools every window comes from, the picture table windows
// draw from and the draw state stack that passes offsets and colours down a
// window tree.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

class CMMemPool;
class CMMessage;
class CMPictureFont;
struct VtgPacket;
struct VtgStateBlock;

// One entry of the draw stack: the accumulated offset of the window being
// drawn, the colour its children inherit, and whether an ancestor changed in
// this frame (cached geometry must then be rebuilt).
struct CMDrawState {
  uint8_t changed;
  VtgVector offset;
  VtgColor color;
};

// 16 entries. BeginDraw takes one and every visible window two, so a push
// that finds it full fails (reported once) and the caller skips that subtree.
struct CMDrawStack {
  static constexpr int32_t kDepth = 16;
  int32_t top = -1;
  CMDrawState entries[kDepth];

  bool Push();  // a copy of the top
  void Pop();
  CMDrawState& Top() { return entries[top < 0 ? 0 : top]; }
};

class CMWindowMng {
 public:
  enum Mode { kTitle = 0, kMenu = 1, kPlain = 2, kCaution = 3 };

  virtual ~CMWindowMng() = default;
  virtual CMPictureFont* GetFontAlias(int kind) = 0;
  virtual CMPictureFont* GetFont(int kind) = 0;  // kind 2 small, else normal
  virtual CMMessage* GetMessage() = 0;
  virtual void FlushFonts() = 0;
  virtual void BeginDraw(VtgPacket* packet) = 0;
  virtual void EndDraw(VtgPacket* packet) = 0;
  virtual void DrawPicture(VtgPacket* packet) = 0;
  virtual VtgStateBlock* GetPictureSet() = 0;
  virtual CMMemPool* GetWindowPool() = 0;
  virtual CMMemPool* GetWindowRepPool() = 0;
  virtual CMDrawStack* GetDrawStack() = 0;
  virtual void DebugPrint() = 0;

  // A second Create prints a warning and keeps the manager that exists: a
  // screen destroys the manager it made before the next one is created.
  static void Create(int mode);
  static void Destroy();
};

CMWindowMng* GetWindowMng();
