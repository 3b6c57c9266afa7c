// File handles: one open file with at most one read in progress, advanced one
// step per file-manager Service. Disc files are raw sector runs read through
// a 64 KB bounce buffer; host and archive files read synchronously in 1 MB steps.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/CMArchive.h"

inline constexpr uint32_t kDiscChunkSectors = 32;
inline constexpr uint32_t kDiscChunkBytes = kDiscChunkSectors * kArchiveSectorSize;  // 65536
inline constexpr uint32_t kSyncStepBytes = 1048576;

class CMFileHandle {
 public:
  virtual ~CMFileHandle();
  virtual bool IsOpen() = 0;
  virtual void Close() = 0;
  // 0 when not open. Reads min(size, bytes the file has left) into dst; with
  // block set, waits until done.
  virtual bool StartRead(void* dst, uint32_t size, bool block);
  virtual uint32_t GetSize() = 0;
  virtual uint32_t GetSectorCount() = 0;
  // Runs the current step once; true when the handle is idle.
  virtual bool RunStep();
  virtual bool PollAsync() = 0;

  // Storage comes from the file manager's pool: null when all four are taken.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* p) noexcept;

  void Wait(bool block);
  void* GetData() const { return destination_; }
  bool IsDone() const { return done_ != 0; }
  int16_t GetStep() const { return step_; }
  static uint32_t BytesToSectors(uint32_t bytes) { return (bytes + kArchiveSectorSize - 1) / kArchiveSectorSize; }

 protected:
  CMFileHandle() = default;
  // Runs step `step`; non-zero advances. A step may move step_ itself.
  virtual int Step(int16_t step) = 0;
  // Sets up the read's counters; false when there is nothing to read.
  virtual bool BeginRead(void* dst, uint32_t size) = 0;
  virtual int16_t DoneStep() const = 0;

  uint8_t done_ = 0;
  int16_t step_ = 0;
  void* destination_ = nullptr;
  void* bounce_ = nullptr;
};

class CMFileHandleUmdBase : public CMFileHandle {
 public:
  uint32_t GetSize() override { return entry_ ? entry_->size : 0; }
  uint32_t GetSectorCount() override { return fileSectors_; }

 protected:
  virtual int StepReady() = 0;
  virtual int IsDriveReady() = 0;
  virtual int StepReadAsync() = 0;
  virtual int StepCopyOut() = 0;

  uint32_t fileSectors_ = 0;
  const ArchiveTocEntry* entry_ = nullptr;
  uint8_t* cursor_ = nullptr;
  int32_t bytesLeft_ = 0;
  uint32_t sector_ = 0;
  int32_t sectorsLeft_ = 0;
};

class CMFileHandleUmd final : public CMFileHandleUmdBase {
 public:
  CMFileHandleUmd() = default;
  ~CMFileHandleUmd() override;
  bool Open(const ArchiveTocEntry* entry);
  bool IsOpen() override { return descriptor_ >= 0; }
  void Close() override;
  bool PollAsync() override;
  // The error that a retry cannot mend which failed the open or the last
  // read (0: none); such a read ends at once with the rest zero-filled.
  int32_t GetError() const { return error_; }

 protected:
  int Step(int16_t step) override;
  bool BeginRead(void* dst, uint32_t size) override;
  int16_t DoneStep() const override { return 6; }
  int StepReady() override { return 1; }
  int StepAllocBuffer();
  int IsDriveReady() override;
  int StepReadAsync() override;
  int StepCopyOut() override;

 private:
  int FailRead(int result);

  int32_t descriptor_ = -1;
  int32_t error_ = 0;
  int64_t result_ = 0;
  uint32_t requestSectors_ = 0;
};

class CMFileHandleSync : public CMFileHandle {
 public:
  uint32_t GetSize() override { return size_; }
  uint32_t GetSectorCount() override { return BytesToSectors(size_); }
  bool PollAsync() override { return bytesLeft_ < 1; }

 protected:
  int Step(int16_t step) override;
  bool BeginRead(void* dst, uint32_t size) override;
  int16_t DoneStep() const override { return 3; }
  virtual int StepRead() = 0;
  virtual uint32_t BytesLeftInFile() = 0;

  uint32_t size_ = 0;
  uint32_t baseOffset_ = 0;
  uint8_t* cursor_ = nullptr;
  int32_t bytesLeft_ = 0;
};

class CMFileHandleHost : public CMFileHandleSync {
 public:
  CMFileHandleHost() = default;
  ~CMFileHandleHost() override;
  bool Open(const char* name);
  bool IsOpen() override { return descriptor_ >= 0; }
  void Close() override;

 protected:
  int StepRead() override;
  uint32_t BytesLeftInFile() override;

  int32_t descriptor_ = -1;
};

class CMFileHandleArchive final : public CMFileHandleHost {
 public:
  bool Open(const ArchiveTocEntry* entry);

 private:
  const ArchiveTocEntry* entry_ = nullptr;
};

inline constexpr size_t kMaxFileHandleSize =
    sizeof(CMFileHandleUmd) > sizeof(CMFileHandleArchive) ? sizeof(CMFileHandleUmd) : sizeof(CMFileHandleArchive);
