// The load manager: resource packs loaded in the background, one task at a
// time, a step of its 20-step table per frame until the disc makes it wait.
// A task loads an optional "_tex.lzs" companion (its pictures), then the
// main file, decoded in place and turned into a package.
#pragma once

#include <cstdint>

#include "core/CMFileReader.h"

class CMPackage;
class CMPictureList;
class CMLoadMngImp;

inline constexpr uint32_t kLoadTaskNameSize = 36;  // 35 characters and the end

class CMLoadTask {
 public:
  virtual ~CMLoadTask() = default;
};

class CMLoadTaskImp : public CMLoadTask {
 public:
  CMLoadTaskImp() = default;
  // Leaves the queue first when still in it, then releases what it holds.
  ~CMLoadTaskImp() override;
  CMLoadTaskImp(const CMLoadTaskImp&) = delete;
  CMLoadTaskImp& operator=(const CMLoadTaskImp&) = delete;

  virtual const char* GetName() { return name_; }
  virtual uint8_t GetLoadTextures() { return loadTextures_; }
  virtual void SetLoadTextures(uint8_t on) { loadTextures_ = on; }
  virtual uint8_t GetLoadToVram() { return loadToVram_; }
  virtual void SetLoadToVram(uint8_t on) { loadToVram_ = on; }
  virtual uint8_t GetResetVram() { return resetVram_; }
  virtual void SetResetVram(uint8_t on) { resetVram_ = on; }
  virtual void* GetData() { return data_; }
  virtual uint8_t IsDone() { return done_; }
  virtual CMPackage* GetPackage() { return package_; }
  // The owner takes the package out (null): the task no longer releases it.
  virtual void SetPackage(CMPackage* package) { package_ = package; }
  virtual CMPictureList* GetPictures() { return pictures_; }

  // For tasks embedded in other objects: queues on the program's load
  // manager. False (nothing queued) for a name of 36 characters or more, a
  // task already queued, or no manager.
  bool Enqueue(const char* name, CMLoadTaskImp* parent);
  // Releases the package, the pictures and the data; back to the defaults.
  void Reset();
  // Done without a package: the file was absent or could not be used.
  bool IsFailed() const { return failed_ != 0; }
  bool IsQueued() const { return owner_ != nullptr; }

 private:
  friend class CMLoadMngImp;

  CMLoadTaskImp* prev_ = nullptr;
  CMLoadTaskImp* next_ = nullptr;
  uint8_t done_ = 0;
  uint8_t loadTextures_ = 1;
  uint8_t loadToVram_ = 1;
  uint8_t resetVram_ = 0;
  uint8_t failed_ = 0;
  char name_[kLoadTaskNameSize] = {};
  CMLoadTaskImp* parent_ = nullptr;
  void* data_ = nullptr;
  CMPackage* package_ = nullptr;
  CMPictureList* pictures_ = nullptr;
  CMLoadMngImp* owner_ = nullptr;  // the manager whose queue holds the task
};

class CMLoadMng {
 public:
  virtual ~CMLoadMng() = default;
  // Null for a name that does not fit a task.
  virtual CMLoadTaskImp* CreateTask(const char* name, CMLoadTaskImp* parent) = 0;
  virtual void Run() = 0;
  virtual bool IsIdle() = 0;
};

class CMLoadMngImp final : public CMLoadMng {
 public:
  // The first manager made becomes the program's (GetLoadMng).
  CMLoadMngImp();
  // Closes the reader; queued tasks stay with their owners, unlinked.
  ~CMLoadMngImp() override;
  CMLoadMngImp(const CMLoadMngImp&) = delete;
  CMLoadMngImp& operator=(const CMLoadMngImp&) = delete;

  CMLoadTaskImp* CreateTask(const char* name, CMLoadTaskImp* parent) override;
  void Run() override;
  bool IsIdle() override { return count_ == 0; }

  bool Enqueue(CMLoadTaskImp* task, const char* name, CMLoadTaskImp* parent);
  // Takes a queued or current task out; a current task's read is abandoned.
  void Unlink(CMLoadTaskImp* task);

  int16_t GetStep() const { return step_; }
  uint32_t GetCount() const { return count_; }
  uint32_t GetBufferSize() const { return bufferSize_; }
  const char* GetFileName() const { return fileName_; }

 private:
  int RunStep(int step);
  CMLoadTaskImp* Current() const { return head_.next_ == &end_ ? nullptr : head_.next_; }
  int StepHasTask();
  int StepMakeTextureName();
  int StepOpen();
  int StepWait();
  int StepUseLowMemory();
  int StepAllocateAndRead();
  int StepDecode();
  int StepMakePackage();
  int StepLoadPictures();
  int StepReleaseData();
  int StepUseHighMemory();
  int StepTakeName();
  int StepFinish();
  // Ends the current task without a package; the queue moves on.
  int Fail(const char* why);
  void ReleaseBuffer();

  uint8_t lowMemory_ = 0;
  int16_t step_ = 0;
  uint32_t fileSize_ = 0;
  uint32_t decompressedSize_ = 0;
  uint32_t bufferSize_ = 0;
  uint8_t* readPosition_ = nullptr;
  uint8_t* buffer_ = nullptr;  // the buffer being filled, until the task owns it
  CMFileReader reader_;
  uint32_t count_ = 0;
  CMLoadTaskImp head_;
  CMLoadTaskImp end_;
  CMLoadTaskImp* tail_ = &head_;
  char fileName_[48] = {};
};

// The program's load manager (the process manager's), or null.
CMLoadMng* GetLoadMng();

// Test seam: how a task's companion pictures are set up and released in
// place of a picture list. mode: 0 memory, 1 VRAM after what is there, 2 VRAM
// from the start. Empty hooks: the picture list.
struct CMLoadPictureHooks {
  CMPictureList* (*load)(CMPackage* chain, int mode) = nullptr;
  void (*release)(CMPictureList* list) = nullptr;
};
void SetLoadPictureHooks(const CMLoadPictureHooks& hooks);
