// The window manager's implementation and its four mode classes (included
// inside ui/ and by tests).
#pragma once

#include "core/CMMemPool.h"
#include "ui/CMPictureFont.h"
#include "ui/CMTextureHolder.h"
#include "ui/CMWindowMng.h"

class CMWindowMngImp : public CMWindowMng {
 public:
  static constexpr uint32_t kMaxPictures = 16;

  CMWindowMngImp();
  ~CMWindowMngImp() override;

  CMPictureFont* GetFontAlias(int kind) override { return GetFont(kind); }
  CMPictureFont* GetFont(int kind) override { return kind == 2 ? &smallFont_ : &normalFont_; }
  CMMessage* GetMessage() override;
  void FlushFonts() override;
  void BeginDraw(VtgPacket* packet) override;
  void EndDraw(VtgPacket* packet) override;
  void DrawPicture(VtgPacket* packet) override;
  VtgStateBlock* GetPictureSet() override { return pictureSet_; }
  CMMemPool* GetWindowPool() override { return &m_cWindowMemPool; }
  CMMemPool* GetWindowRepPool() override { return &m_cWindowMemRepPool; }
  CMDrawStack* GetDrawStack() override { return &drawStack_; }
  void DebugPrint() override;

  void AddPictures(const CMTextureHolder& holder);
  uint32_t GetPictureCount() const { return pictureCount_; }
  uint32_t GetPictureTableEntry(uint32_t i) const { return i < pictureCount_ ? pictureTable_[i] : 0; }

  // The glyph pictures of a language (kind 1 normal, 2 small).
  static const char* GlyphPicturePath(int language, int kind);

 protected:
  // The mode class's part of construction: pools, screen picture, publish.
  void SetUpMode(uint32_t windowBytes, uint32_t repBytes, const char* screenPicture);

  CMTextureHolder screenPicture_;

 private:
  void LoadGlyphPicture(CMPictureFont& font, int kind, uint32_t slot);

  VtgStateBlock* pictureSet_ = nullptr;
  uint32_t pictureCount_ = 0;
  uint32_t pictureTable_[kMaxPictures] = {};  // registry slots; state blocks point here, so the manager lives on the game heap
  CMPictureFontVOSK normalFont_{1};
  CMPictureFontVOSK smallFont_{2};
  CMMemPool m_cWindowMemPool;
  CMMemPool m_cWindowMemRepPool;
  CMDrawStack drawStack_;
};

class CMWindowMngTitle : public CMWindowMngImp {
 public:
  CMWindowMngTitle();
};

class CMWindowMngMenu : public CMWindowMngImp {
 public:
  CMWindowMngMenu();
  ~CMWindowMngMenu() override;
};

class CMWindowMngPlain : public CMWindowMngImp {
 public:
  CMWindowMngPlain();
};

class CMWindowMngCaution : public CMWindowMngImp {
 public:
  CMWindowMngCaution();
};
