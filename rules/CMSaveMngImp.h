// The save manager, its save task, the save request and the save-data
// dialog over the host's save-data service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "iface/CMSaveMng.h"
#include "platform/SaveData.h"

class CMFrameTimer;

// Platform result to the game's result code.
int32_t MapResult(uint32_t code);

// The last used slot, -1 for none; shared with the save image and the slot
// information.
int16_t GetLastUsedSlot();
void SetLastUsedSlot(int16_t slot);
// Reloads of the main map package the save code made (tests).
int32_t MainMapReloadCount();

// The save folder's product code by language index.
const char* GetSaveGameName(int32_t language);
int32_t GetSaveDialogLanguage();
// The whole icon file "mstick/<language>/<name>" in a new buffer (delete[]),
// or null when it does not open.
uint8_t* LoadSaveIconFile(const char* name, uint32_t* size);
// The slot a chosen save name gives: "0" to "4", else -1.
int32_t ParseChosenSaveName(const char* name, size_t size);
// Copies text into out[0..capacity) cut at a UTF-8 character boundary and
// terminated; returns the bytes before the terminator.
size_t CopyUtf8Cut(char* out, size_t capacity, const char* text, size_t maxIn);

// What the request hands to the dialog.
struct CMSaveRecord {
  int32_t mode = 0;  // the platform's mode
  uint8_t* data = nullptr;
  uint32_t size = 0;
  const char* fileName = "DATA.BIN";
  const char* gameName = "";
  const char* saveName = "";
  uint8_t* files[4] = {};  // ICON0, ICON1, PIC1, SND0
  uint32_t fileSizes[4] = {};
  const char* texts[3] = {};  // title, save-data title, detail
};

// The fields of the platform parameter block the dialog fills.
struct CMSaveDialogBlock {
  int32_t language = 0, buttonAssign = 0, mode = 0, parentalLevel = 0;
  int32_t priorities[4] = {};  // graphics, access, font, sound
  char title[128] = {}, savedataTitle[128] = {}, detail[1024] = {};
  char saveNames[6][20] = {};
};

class CMSaveDialog {
 public:
  virtual ~CMSaveDialog() = default;
  // 1 started, 0 refused.
  virtual int Start(const CMSaveRecord& record);
  virtual void Update();
  virtual int32_t GetResult() { return result_; }
  virtual int32_t GetStatusWord() { return statusWord_; }
  bool IsRunning() const { return running_ != 0; }
  const CMSaveDialogBlock& Block() const { return block_; }

 private:
  CMSaveRecord record_{};
  CMSaveDialogBlock block_{};
  savedata::SaveDialog platform_;
  uint8_t running_ = 0;
  int32_t result_ = 0, statusWord_ = 0;
};
CMSaveDialog* GetSaveDialog();  // created on first use
void DestroySaveDialog();

class CMSaveRequest {
 public:
  virtual ~CMSaveRequest();
  virtual int32_t GetResult();
  virtual int32_t GetResult2();
  virtual int32_t MapResult(uint32_t code) { return ::MapResult(code); }
  virtual int32_t GetRawResult();
  virtual int32_t GetState() { return state_; }
  virtual void SetState(int32_t state) { state_ = state; }
  virtual int16_t GetSlot() { return slot_; }
  virtual void SetSlot(int16_t slot) { slot_ = slot; }
  // texts: null or three 256-byte texts. 1 started, 0 refused.
  int Start(int32_t mode, int32_t nameIndex, uint8_t* data, uint32_t size, const char* texts);
  void Service();

 private:
  int32_t mode_ = 0;
  int32_t state_ = 0;
  uint8_t* loadBuffers_[4] = {};
  uint8_t* saveFiles_[4] = {};
  uint32_t saveSizes_[4] = {};
  int16_t slot_ = -1;
  char texts_[3][1024] = {};
};
CMSaveRequest* CreateSaveRequest();
CMSaveRequest* GetSaveRequest();
void DestroySaveRequest();

class CMSaveTask {
 public:
  virtual ~CMSaveTask() = default;
  virtual void Update() = 0;
  virtual void Draw(void* arg) = 0;
  virtual void Service() {}
  virtual bool Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) = 0;
  virtual int32_t GetRawResult() { return 0; }
  virtual bool RawResultOk() = 0;
  void SetResult(int32_t r) { result_ = r; }
  int32_t GetResult() const { return result_; }
  void SetResult2(int32_t r) { result2_ = r; }
  int32_t GetResult2() const { return result2_; }
  void SetSlot(int16_t s) { slot_ = s; }
  int16_t GetSlot() const { return slot_; }
  virtual void ReloadMainMap() {}
  int32_t state = 0;  // 0 idle, 1 running, 2 done

 private:
  int32_t result_ = 0, result2_ = 0;
  int16_t slot_ = 0;
};

class CMSaveDataTask final : public CMSaveTask {
 public:
  CMSaveDataTask();
  ~CMSaveDataTask() override;
  void Update() override;
  void Draw(void*) override {}
  void Service() override;
  bool Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) override;
  int32_t GetRawResult() override { return raw_; }
  bool RawResultOk() override { return raw_ >= 0; }
  void ReloadMainMap() override;

 private:
  int32_t raw_ = 0;
};

class CMSaveMngImp final : public CMSaveMng {
 public:
  static constexpr uint32_t kTextSize = 256;
  CMSaveMngImp();
  ~CMSaveMngImp() override;
  bool Start(int32_t op, int32_t slot, uint8_t* data, uint32_t size, const char* texts) override;
  void Update() override;
  void Draw(VtgPacket* packet) override;
  void Service() override;
  int32_t GetState() override { return state_; }
  int32_t GetResult() override { return result_; }
  int32_t GetSaveDataStatusWord() override { return result2_; }
  bool IsOverwriteSlot() const { return slot_ >= 6 && slot_ <= 16; }
  const uint8_t* WorkBuffer() const { return work_.get(); }

 private:
  bool StartTask(int32_t op, uint8_t* data, uint32_t size, const char* texts);
  void TakeResults();
  void Finish();

  int32_t state_ = 0;
  CMFrameTimer* timer_ = nullptr;
  CMSaveTask* task_ = nullptr;
  int32_t op_ = 0, slot_ = 0;
  uint32_t size_ = 0, capacity_ = 0;
  std::unique_ptr<uint8_t[]> work_;
  int32_t savePhase_ = 0, loadPhase_ = 0, rewritePhase_ = 0;
  int32_t result_ = 0, result2_ = 0;
  // The failure a follow-up delete is shown for: it is what the caller hears.
  int32_t failedResult_ = 0, failedResult2_ = 0;
  char texts_[3 * kTextSize] = {};
  bool haveTexts_ = false;
  uint8_t savedProcFlag_ = 0;
};

CMSaveMng* MakeSaveMng();
