// CMFileReader: the program-wide way to read a file. Owns one handle and,
// after ReadAll, the buffer the whole file was read into.
#pragma once

#include <cstdint>

class CMFileHandle;

class CMFileReader {
 public:
  CMFileReader() = default;
  ~CMFileReader() { Close(); }
  CMFileReader(const CMFileReader&) = delete;
  CMFileReader& operator=(const CMFileReader&) = delete;

  // Closes a handle held before. False when the file did not open (the file
  // manager has reported it) or no handle was free.
  bool Open(const char* path);
  bool IsOpen() const;
  uint32_t GetSize() const;
  // Allocates the file's size (alignment 16, low end) and starts reading the
  // whole file into it; false without handle or when the heap is full.
  bool ReadAll();
  bool Read(void* dst, uint32_t size);
  // Services the file manager once; true without handle.
  bool IsReadDone();
  void Wait();
  void* WaitData();
  uint32_t GetByteSum() const;
  // Releases the handle and the data of ReadAll: callers keep that data by
  // taking it before Close.
  void Close();

  void* GetData() const { return data_; }
  CMFileHandle* GetHandle() const { return handle_; }

 private:
  void* data_ = nullptr;
  CMFileHandle* handle_ = nullptr;
};
