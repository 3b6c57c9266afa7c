// The text resources: the message file, the two font data files and the
// colour table of the current language. One exists from Create to Destroy.
#pragma once

#include <cstdint>

#include "ui/CMColorTable.h"
#include "ui/CMMessage.h"

class CMTextResource {
 public:
  virtual ~CMTextResource() = default;
  virtual CMMessage* GetMessage() = 0;
  virtual CMColorTable* GetColorTable() = 0;
  // Kind 2 the small font, any other kind the main font; null when missing.
  virtual const uint8_t* GetFontData(int kind) = 0;
  virtual uint32_t GetFontDataSize(int kind) = 0;

  // Create replaces an existing instance (destroying it first).
  static void Create();
  static void Destroy();
};

CMTextResource* GetTextResource();

// The per-language file names (index 0..8; others fall back as the game did).
const char* GetMessageFilePath(int language);
const char* GetFontFilePath(int language, int kind);

class CMTextResourceImp : public CMTextResource {
 public:
  CMTextResourceImp();
  ~CMTextResourceImp() override;
  CMTextResourceImp(const CMTextResourceImp&) = delete;
  CMTextResourceImp& operator=(const CMTextResourceImp&) = delete;

  CMMessage* GetMessage() override { return &message_; }
  CMColorTable* GetColorTable() override { return &colors_; }
  const uint8_t* GetFontData(int kind) override { return kind == 2 ? smallFont_ : mainFont_; }
  uint32_t GetFontDataSize(int kind) override { return kind == 2 ? smallSize_ : mainSize_; }

 private:
  uint8_t* smallFont_ = nullptr;
  uint8_t* mainFont_ = nullptr;
  uint32_t smallSize_ = 0;
  uint32_t mainSize_ = 0;
  CMMessageImp message_;
  CMColorTable colors_;
};

// Zero bytes after every file read whole: a text that runs to the file's end
// stops in them, even one ending in a code that takes a parameter unit.
inline constexpr uint32_t kFileZeroPad = 8;

// Reads a whole file into a new[] buffer followed by kFileZeroPad zero bytes;
// false (nothing allocated) when the file does not open or cannot be read.
bool ReadWholeFile(const char* path, uint8_t** data, uint32_t* size);
