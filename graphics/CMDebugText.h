// Debug text for development screens: ASCII at a cursor in white, with line
// feeds and tab stops, drawn as sprites of our 8x8 font into a draw packet.
#pragma once

#include <cstdint>

struct VtgPacket;

class CMDebugText {
 public:
  static CMDebugText* Create();
  virtual ~CMDebugText() = default;
  // Draws ch at the cursor; the cursor stays.
  virtual void DrawChar(int ch) = 0;
  virtual void DrawString(const char* text) = 0;

  // Characters go after the packet's sorted state; the cursor returns to the
  // origin. Without a packet nothing is drawn, the cursor still moves.
  void Begin(VtgPacket* packet);
  void PrintAt(int32_t x, int32_t y, const char* text);
  // Output longer than 511 characters is cut.
  void Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  int32_t GetCursorX() const { return cursorX_; }
  int32_t GetCursorY() const { return cursorY_; }
  void SetOrigin(int32_t x, int32_t y) { originX_ = x, originY_ = y; }
  void SetCursor(int32_t x, int32_t y) { cursorX_ = x, cursorY_ = y; }

 protected:
  int32_t cursorX_ = 16, cursorY_ = 16;
  int32_t originX_ = 16, originY_ = 16;
  uint32_t unused_ = 0;
  VtgPacket* packet_ = nullptr;
};

class CMDebugTextImp : public CMDebugText {
 public:
  static CMDebugText* Create() { return CMDebugText::Create(); }
  void DrawChar(int ch) override;
  void DrawString(const char* text) override;
};

// The font as a 128 x 64 texture of 8-8-8-8 texels in guest memory, 16
// glyphs a row from ' ': white ink, transparent elsewhere.
const uint32_t* GetDebugFontTexture();
