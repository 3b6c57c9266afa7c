// The save image as the process manager, the script commands, the title and
// the save code call it. The rules implement it; the start-up binds its
// factory.
#pragma once

#include <cstdint>

class CMProc;

class CMSaveImage {
 public:
  static constexpr int32_t kMaxExtraWords = 12;
  static constexpr uint32_t kDataSize = 2816;
  virtual ~CMSaveImage() = default;
  // Kinds 0 and 1 the full load or save, 2 the save block alone; saving kind
  // 1 saves a cleared game.
  virtual bool DoLoad(int32_t kind) = 0;
  virtual bool DoSave(int32_t kind) = 0;
  virtual bool Load(int32_t kind) = 0;
  virtual bool Save(int32_t kind) = 0;
  // The full load and save with the object's state in place of the process
  // manager's.
  virtual bool LoadInto(CMProc* object) = 0;
  virtual bool SaveFrom(CMProc* object) = 0;
  // The area the save-data utility reads and writes.
  virtual uint8_t* GetData() = 0;
  virtual void CopyIn(const uint8_t* source, uint32_t n) = 0;
  virtual uint32_t GetDataSize() = 0;
  virtual bool CanSaveNow() = 0;
  // UTF-8 dialog texts into out[0..size), cut at a character boundary.
  virtual void MakeTitleText(char* out, uint32_t size) = 0;
  virtual void MakeSavedataTitleText(char* out, uint32_t size) = 0;
  virtual void MakeDetailText(char* out, uint32_t size) = 0;
  // Reads the header from the data; returns the cleared flag.
  virtual bool ReadHeader() = 0;
  virtual uint8_t GetClearCount() = 0;
  virtual void SetClearCount(uint8_t count) = 0;
  virtual void SetAreaId(uint32_t id) = 0;
  // The save folder used last still exists on the memory stick.
  virtual bool SlotExists() = 0;
  // It exists and its stored times are the remembered ones.
  virtual bool IsSlotUnchanged() = 0;
  // Up to 12 words saved with the game (count capped at 12).
  virtual int32_t GetExtraWords(uint32_t* out) = 0;
  virtual void SetExtraWords(const uint32_t* words, int32_t count) = 0;
};

// Each process manager makes its save image through this; null until bound.
using CMSaveImageFactory = CMSaveImage* (*)();
void BindSaveImage(CMSaveImageFactory factory);
CMSaveImage* NewSaveImage();
