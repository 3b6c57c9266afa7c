// The game heap: one block of guest RAM carved by a first-fit allocator with
// low-end and high-end allocation; the global operator new and delete use it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

// Every block, free or allocated, opens with this header; the caller's memory
// follows it. prev and next are byte offsets from the arena's base, size is
// the whole block including the header (a multiple of 4).
struct CMHeapBlock {
  uint32_t prev;
  uint32_t next;
  uint32_t size;
};
static_assert(sizeof(CMHeapBlock) == 12);

// First-fit allocator over one caller-owned buffer. Free blocks form a
// circular list in ascending address order entered at the free head (so its
// prev is the highest free block); allocated blocks a circular list in
// allocation order entered at the oldest. Offsets rather than pointers keep
// the headers 12 bytes on a 64-bit host and let the arena run over any buffer.
//
// The lists are what the game sees; beside them, in host memory, an index
// finds the block a walk of the free list would find without walking it: the
// arena is cut into 1 KB words, each knowing its lowest free block, under a
// 16-way tree holding the largest free block of every range of words.
// Not locked: the owner serialises access.
class CMHeapArena {
 public:
  static constexpr uint32_t kHeader = sizeof(CMHeapBlock);
  static constexpr uint32_t kNone = UINT32_MAX;  // offset of "no block"

  CMHeapArena() = default;
  // The buffer becomes one free block; its start is rounded up to 4 bytes and
  // its size down to a multiple of 4.
  CMHeapArena(void* buffer, uint32_t size);
  ~CMHeapArena();
  CMHeapArena(const CMHeapArena&) = delete;
  CMHeapArena& operator=(const CMHeapArena&) = delete;

  // Null when nothing fits; the arena is then unchanged. alignment must be a
  // power of two (values below 4 mean 4).
  void* AllocLow(uint32_t size, uint32_t alignment);
  void* AllocHigh(uint32_t size, uint32_t alignment);
  // 0 for null, 1 when released. A pointer this arena did not hand out, or one
  // already released, is reported and refused with 0; the arena stays intact.
  uint32_t Free(void* p);

  uint32_t GetUsedCount() const { return usedCount_; }
  uint32_t GetUsedBytes() const { return usedBytes_; }
  uint32_t GetFreeBytes() const { return freeBytes_; }
  uint32_t GetTotalSize() const { return size_; }
  uint32_t GetMaxFreeSize() const;  // largest free block minus its header, 0 when none
  uint32_t GetFreeBlockCount() const { return freeCount_; }
  bool Owns(const void* p) const;

  // Walks, for checks and reports: fn(const uint8_t* blockStart, uint32_t blockSize).
  template <class Fn>
  void ForEachFreeBlock(Fn&& fn) const {
    ForEach(freeHead_, fn);
  }
  template <class Fn>
  void ForEachUsedBlock(Fn&& fn) const {
    ForEach(usedHead_, fn);
  }
  const uint8_t* FreeHead() const { return freeHead_ == kNone ? nullptr : base_ + freeHead_; }

 private:
  template <class Fn>
  void ForEach(uint32_t head, Fn& fn) const {
    if (head == kNone) return;
    uint32_t b = head;
    do {
      fn(static_cast<const uint8_t*>(base_ + b), At(b).size);
      b = At(b).next;
    } while (b != head);
  }

  CMHeapBlock& At(uint32_t off) const { return *reinterpret_cast<CMHeapBlock*>(base_ + off); }
  uintptr_t Addr(uint32_t off) const { return reinterpret_cast<uintptr_t>(base_) + off; }
  void InsertBefore(uint32_t b, uint32_t before);  // into the list that holds `before`
  void Unlink(uint32_t b, uint32_t& head);
  void* Take(uint32_t b);                          // links b as the newest used block
  bool CheckRelease(const void* p, uint32_t b, uint32_t& higher) const;

  // The index. Linked and Unlinked follow a block into and out of the free
  // list (Unlinked reads the next link the block still holds); then Raise
  // follows a block that grew in word w, Refresh any other change there.
  static constexpr uint32_t kWordShift = 10;
  static constexpr int kMaxLevels = 8;
  void Linked(uint32_t b);
  void Unlinked(uint32_t b);
  void Refresh(uint32_t w);
  void Raise(uint32_t w, uint32_t size);
  uint32_t NextInWord(uint32_t b) const;
  // The lowest free block at `from` or above, and the highest below `below`,
  // of at least `least` bytes; kNone when there is none.
  uint32_t FindUp(uint32_t from, uint32_t least) const;
  uint32_t FindDown(uint32_t below, uint32_t least) const;
  uint32_t FirstWordFrom(uint32_t w, uint32_t least) const;
  uint32_t LastWordTo(uint32_t w, uint32_t least) const;

  uint8_t* base_ = nullptr;
  uint32_t size_ = 0;
  uint32_t usedCount_ = 0;
  uint32_t usedBytes_ = 0;
  uint32_t freeBytes_ = 0;
  uint32_t freeHead_ = kNone;
  uint32_t usedHead_ = kNone;
  uint32_t freeCount_ = 0;
  uint32_t* first_ = nullptr;  // per word: its lowest free block, or kNone
  uint32_t* max_ = nullptr;    // the tree in 4-byte units, level 0 (each word's largest free block) first
  uint32_t levelAt_[kMaxLevels + 1] = {};  // where each level starts in max_, then the end
  uint32_t levels_ = 0;
};

// The game heap's interface, reached through GetHeapMng.
class CMHeapMng {
 public:
  virtual ~CMHeapMng() = default;
  virtual uint32_t GetUsedSize() = 0;
  virtual uint32_t GetUsedCount() = 0;
  virtual uint32_t GetFreeSize() = 0;
  virtual uint32_t GetMaxFreeSize() = 0;
  virtual uint32_t GetFreeBlockCount() = 0;
  virtual uint32_t GetTotalSize() = 0;
  // direction 1 takes first fit from the low end, anything else from the high
  // end. Null (with the failure report on the debug output) when nothing fits.
  // The memory is not cleared.
  virtual void* Alloc(uint32_t size, uint32_t alignment, uint32_t direction) = 0;
  // 0 for null or a refused pointer, 1 when released.
  virtual uint32_t Free(void* p) = 0;
  virtual void DebugHook() = 0;
  virtual void EmptySlot() {}

  // Direction used by operator new: 0 = high end (the default), 1 = low end.
  // Callers that want long-lived objects save it, set 1, allocate, restore.
  // Host threads allocate while the game thread switches it: atomic.
  std::atomic<uint32_t> direction{0};
};

// The one implementation. Host libraries allocate through operator new on
// their own threads too, so Alloc, Free and the getters take a lock.
class CMHeapMngImp final : public CMHeapMng {
 public:
  CMHeapMngImp(void* block, uint32_t size);

  uint32_t GetUsedSize() override;
  uint32_t GetUsedCount() override;
  uint32_t GetFreeSize() override;
  uint32_t GetMaxFreeSize() override;
  uint32_t GetFreeBlockCount() override;
  uint32_t GetTotalSize() override { return totalSize_; }
  void* Alloc(uint32_t size, uint32_t alignment, uint32_t direction) override;
  uint32_t Free(void* p) override;
  void DebugHook() override {}

  const void* Block() const { return block_; }
  bool Owns(const void* p) const { return arena_.Owns(p); }
  const CMHeapArena& Arena() const { return arena_; }  // unlocked: for tests and reports

 private:
  uint32_t totalSize_;
  void* block_;
  CMHeapArena arena_;
  std::mutex lock_;
};

// The heap block's default size; VOSK_HEAP_SIZE (bytes, decimal or 0x..) may
// raise it, since the host's 64-bit objects are larger than the console's.
inline constexpr uint32_t kDefaultHeapSize = 19050496;

// The game heap, created on first use in static storage over a block of guest
// RAM (so operator new may run before main and on any thread).
CMHeapMng* GetHeapMng();

// The allocation behind the global operator new and delete (HeapNew.cpp).
namespace heap_new {
void* TryNew(std::size_t size, std::size_t alignment) noexcept;
void* NewOrStop(std::size_t size, std::size_t alignment);
void Delete(void* p) noexcept;
}  // namespace heap_new

// In a host tool (one that defines `extern "C" const int vosk_new_from_host
// = 1`) operator new takes host memory; while a GuestNewScope lives, this
// thread's requests go to the game heap instead, for the game routines that
// need guest memory. In the game itself every request is the heap's anyway.
class GuestNewScope {
 public:
  GuestNewScope();
  ~GuestNewScope();
  GuestNewScope(const GuestNewScope&) = delete;
  GuestNewScope& operator=(const GuestNewScope&) = delete;
};
