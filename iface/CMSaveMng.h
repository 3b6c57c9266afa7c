// The save manager (one save-data operation at a time) and the message
// dialogs, as the frame loop and the processes call them. The save code
// implements them; the start-up binds their factories.
#pragma once

#include <cstdint>

struct VtgPacket;

class CMSaveMng {
 public:
  enum State : int32_t { kIdle = 0, kRunning = 1, kFinished = 2 };
  // Results of GetResult and GetSaveDataStatusWord.
  static constexpr int32_t kSuccess = 15;
  virtual ~CMSaveMng() = default;
  // op 3 the list load (the picked save is read into data), 4 save; slot 0
  // lets the player choose. texts: null, or the three 256-byte UTF-8 texts
  // of the dialog (title, save-data title, detail) one after the other.
  // False when it cannot start.
  virtual bool Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) = 0;
  virtual void Update() = 0;
  virtual void Draw(VtgPacket* packet) = 0;
  virtual void Service() = 0;  // once per frame from the frame loop
  virtual int32_t GetState() = 0;
  virtual int32_t GetResult() = 0;
  virtual int32_t GetSaveDataStatusWord() = 0;
};

// The save folder a save image belongs to, as the save-data utility last
// saw it.
class CMSaveSlotInfo {
 public:
  virtual ~CMSaveSlotInfo() = default;
  virtual bool Exists() = 0;
  // Reads the folder's information anew: it exists and its stored times are
  // the remembered ones.
  virtual bool IsUnchanged() = 0;
};
using CMSaveSlotInfoFactory = CMSaveSlotInfo* (*)();
void BindSaveSlotInfo(CMSaveSlotInfoFactory factory);
CMSaveSlotInfo* NewSaveSlotInfo();  // null until bound

// Creating the save manager also creates the message-dialog manager; a
// second Create keeps the first; Destroy without one does nothing.
using CMSaveMngFactory = CMSaveMng* (*)();
void BindSaveMng(CMSaveMngFactory factory);
void CreateSaveMng();
void DestroySaveMng();
CMSaveMng* GetSaveMng();  // null while none exists
