// CMFileReader: opens through the file manager, starts reads without
// blocking and lets the caller poll or wait.
#include "core/CMFileReader.h"

#include "core/CMFileHandle.h"
#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"

// Wraps one file manager handle and an optional heap buffer for a whole file. Open comes first,
// then ReadAll or Read starts a transfer, which the caller polls with IsReadDone or blocks on with
// Wait.
bool CMFileReader::Open(const char* path) {
  Close();
  CMFileMngImp* mng = GetFileMng();
  handle_ = mng ? mng->Open(path) : nullptr;
  if (handle_ && handle_->IsOpen()) return true;
  delete handle_;
  handle_ = nullptr;
  return false;
}

bool CMFileReader::IsOpen() const { return handle_ && handle_->IsOpen(); }

uint32_t CMFileReader::GetSize() const { return handle_ ? handle_->GetSize() : 0; }

bool CMFileReader::ReadAll() {
  if (!handle_) return false;
  if (data_) GetHeapMng()->Free(data_);
  data_ = GetHeapMng()->Alloc(GetSize(), 16, 1);
  if (!data_) return false;
  // If the read does not start, the buffer stays in data_ until Close or the next ReadAll frees
  // it.
  return handle_->StartRead(data_, GetSize(), false);
}

bool CMFileReader::Read(void* dst, uint32_t size) { return handle_ && handle_->StartRead(dst, size, false); }

bool CMFileReader::IsReadDone() {
  if (!handle_) return true;
  // Services the whole list, so an earlier handle's unfinished read can keep this one waiting.
  GetFileMng()->Service();
  return handle_->IsDone();
}

void CMFileReader::Wait() {
  if (handle_) handle_->Wait(true);
}

void* CMFileReader::WaitData() {
  if (!handle_) return nullptr;
  Wait();
  return handle_->GetData();
}

uint32_t CMFileReader::GetByteSum() const {
  const auto* p = handle_ ? static_cast<const uint8_t*>(handle_->GetData()) : nullptr;
  if (!p) return 0;
  // The sum wraps modulo 2^32.
  uint32_t sum = 0;
  for (uint32_t i = 0, n = GetSize(); i < n; ++i) sum += p[i];
  return sum;
}

void CMFileReader::Close() {
  if (handle_) {
    // The handle is closed before the buffer is freed, as a started read has that buffer as its
    // target.
    handle_->Close();
    delete handle_;
    handle_ = nullptr;
  }
  if (data_) {
    GetHeapMng()->Free(data_);
    data_ = nullptr;
  }
}
