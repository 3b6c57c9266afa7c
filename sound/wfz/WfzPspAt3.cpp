// Decode slots and file requests. Slot flags are bytes written by one side
// each: the game thread sets stop and pause, the decode thread ended and
// decoded-data-ready, the mixer output-taken. Ring counts change under the
// slot's ring semaphore.
#include "sound/wfz/WfzPspAt3.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

#include "platform/Files.h"
#include "platform/Threads.h"
#include "platform/atrac/Atrac.h"
#include "sound/wfz/WfzLocal.h"

namespace {

constexpr char kWfzUnit[] = "WfzPspAt3.cpp";
// Size in bytes of a slot's input buffer and so the most its first load brings in. A 5000-byte
// sound arrives whole; of a 20000-byte one, 8192 bytes come first and FeedStep streams the rest.
constexpr uint32_t kInputBytes = 8192;
// Ring sizes are in bytes, at 4 bytes a stereo frame: 16384 holds 4096 frames, 8192 holds 2048.
// The larger one also sizes the ring array, so a ringSize above it would run past the array.
constexpr uint32_t kRingPlus = 16384;
constexpr uint32_t kRingAt3 = 8192;
constexpr uint32_t kStepUs = 10000;
constexpr uint32_t kIdleCheckUs = 100000;
// Ten steps of 100 ms make a pause of about one second between tries, cut up so that a cancel is
// noticed within one step.
constexpr uint32_t kPauseStepUs = 100000;
constexpr int kPauseSteps = 10;
constexpr size_t kPathBytes = 256;

// One stream with its own decode thread. The opening call fills the settings while the slot is
// idle; then the thread owns the decoder, the file and writePos, and the mixer owns readPos. Both
// change filled, hence the lock.
struct WfzAt3Slot {
  int32_t index = 0;
  int32_t owner = -1;
  std::atomic<bool> threadRunning{false};
  threads::ThreadId thread = 0;
  threads::SemaId reqSema = 0;
  // Guards the ring's counts. A host mutex rather than the platform's
  // semaphore: the mixer takes it twice a slot every period, and a platform
  // signal wakes every waiter of the process.
  std::mutex ringLock;
  const uint8_t* data = nullptr;  // memory source
  char path[kPathBytes] = {};     // file source
  uint32_t fileOffset = 0;
  uint32_t dataSize = 0;
  int32_t file = -1;
  uint32_t fileSize = 0;
  int32_t codec = 0;
  int32_t bitRate = 0;
  int32_t decoder = -1;
  int32_t channels = 0;
  uint8_t source = 0;
  std::atomic<uint8_t> active{0}, outputTaken{0}, stopRequested{0}, paused{0}, ended{0}, decoded{0};
  uint8_t readPending = 0;
  // Negative leaves the decoder's loop setting alone, 0 is passed to it as -1, and a positive
  // count is passed as it is.
  int32_t loop = -1;
  std::atomic<int16_t> left{4096}, right{4096};
  alignas(64) uint8_t input[kInputBytes];
  uint32_t writePos = 0, readPos = 0, ringSize = 0, filled = 0;
  int16_t ring[kRingPlus / 2];
  uint32_t pendingRead = 0;
  std::atomic<int32_t> readResult{0};
  bool started = false;  // the decoder has its first data
};

// One file operation. The arguments are path, handle address, size address for an open; path,
// handle, offset, buffer, size for a read; path, handle for a close. Pointers are stored as they
// are, so what they point to must live until the owner is no longer busy.
struct FileRequest {
  int32_t owner = -1;
  int32_t type = kWfzFreqCancelled;
  intptr_t a[5] = {};
  std::atomic<int32_t>* result = nullptr;
  std::atomic<bool> cancel{false};
  // Written out because the atomic member removes the implicit copy assignment, which the request
  // thread needs to take an entry out of the queue.
  FileRequest& operator=(const FileRequest& o) {
    owner = o.owner, type = o.type;
    std::copy(o.a, o.a + 5, a);
    result = o.result;
    cancel = o.cancel.load();
    return *this;
  }
};

// Host time: the slots and the request thread wait on real work, never on
// the game's clock.
void Sleep(uint32_t us) { threads::SleepForCallbacks(us); }

WfzAt3Slot* g_slots = nullptr;
int32_t g_count = 0;
threads::SemaId g_slotSema = 0;
std::atomic<WfzAt3Hook> g_hook{nullptr};

// The request queue.
FileRequest* g_queue = nullptr;
// A circular queue guarded by g_queLock: g_head is the next entry to run, g_tail the next place to
// fill. With a capacity of 4, place 3 is followed by place 0.
int32_t g_capacity = 0, g_head = 0, g_tail = 0, g_queued = 0;
FileRequest g_running;
bool g_runningValid = false;
// g_left counts entries to run and g_free the empty places, g_queLock guards the queue and
// g_running, and g_waitSema is signalled after each finished request.
threads::SemaId g_left = 0, g_free = 0, g_queLock = 0, g_waitSema = 0;
threads::ThreadId g_freqThread = 0;
std::atomic<bool> g_freqRunning{false};
int32_t g_freqStack = 0;
std::atomic<WfzFreqHook> g_freqHook{nullptr};

// An id whose stop is pending counts as unknown. The stop flag stays set after the slot goes idle,
// so a stale id is refused until Open hands the slot out again.
WfzAt3Slot* Check(int32_t slot, const char* op) {
  if (slot < 0 || slot >= g_count || g_slots[slot].stopRequested) {
    WFZ_ERROR("AT3 : '%s' unknown ID (%d)\n", op, slot);
    return nullptr;
  }
  return &g_slots[slot];
}

// ---- File requests -------------------------------------------------------

void PauseForRetry(const std::atomic<bool>& cancel) {
  for (int i = 0; i < kPauseSteps && !cancel; ++i) Sleep(kPauseStepUs);
}

// Also returns on a cancel with the drive not ready. The caller then makes one more attempt and
// leaves at its own loop test.
void WaitDisc(const std::atomic<bool>& cancel) {
  if (hostfs::UmdGetDriveStat() & hostfs::kDriveReady) return;
  WFZ_ERROR("wait UMD ...\n");
  while (!cancel && !(hostfs::UmdGetDriveStat() & hostfs::kDriveReady)) Sleep(kStepUs);
  WFZ_ERROR("UMD ready !!\n");
}

// An error from starting the operation passes straight through; otherwise the result is the wait's
// error or the finished operation's own value.
int64_t Await(int fd, int started) {
  if (started < 0) return started;
  int64_t result = 0;
  const int r = hostfs::WaitAsync(fd, &result);
  return r < 0 ? r : result;
}

// A path off the disc gets one try. A disc path is tried again until it opens, fails with a final
// error or is cancelled. On failure the handle stays -1, which is what Start tests.
void DoOpen(FileRequest& q) {
  const char* path = reinterpret_cast<const char*>(q.a[0]);
  auto* handle = reinterpret_cast<int32_t*>(q.a[1]);
  auto* size = reinterpret_cast<uint32_t*>(q.a[2]);
  *handle = -1;
  *size = 0;
  const bool disc = wfzPspIsDiscPath(path);
  while (!q.cancel) {
    if (disc) WaitDisc(q.cancel);
    const int fd = hostfs::OpenAsync(path, hostfs::kOpenRead, 0);
    int64_t r = fd < 0 ? fd : Await(fd, 0);
    if (r >= 0) {
      // Seeking to the end gives the size, and the second seek puts the position back. The size
      // must fit the caller's 32 bits, so a larger file is handled as an I/O error.
      const int64_t end = hostfs::Lseek(fd, 0, hostfs::kSeekEnd);
      if (end >= 0 && end <= 0xFFFFFFFF && hostfs::Lseek(fd, 0, hostfs::kSeekSet) == 0) {
        *handle = fd;
        *size = static_cast<uint32_t>(end);
        return;
      }
      hostfs::Close(fd);
      r = hostfs::kErrIo;
    } else if (fd >= 0) {
      // The asynchronous open gave a handle although the open itself failed, so the handle has to
      // be given back before the next try.
      hostfs::Close(fd);
    }
    if (!disc) return;
    WFZ_ERROR("open error (%s,%X)\n", path, static_cast<unsigned>(r));
    // A file the host does not have will not turn up: give up once.
    if (r == hostfs::kErrNoEntry || r == hostfs::kErrInvalid || r == hostfs::kErrAccess) return;
    PauseForRetry(q.cancel);
  }
}

// The result stays -1 unless the whole size was read. A short, failed or cancelled read therefore
// never equals the size the slot compares it with.
void DoRead(FileRequest& q) {
  const char* path = reinterpret_cast<const char*>(q.a[0]);
  const int fd = static_cast<int>(q.a[1]);
  const auto offset = static_cast<int64_t>(q.a[2]);
  auto* buffer = reinterpret_cast<uint8_t*>(q.a[3]);
  const auto size = static_cast<uint32_t>(q.a[4]);
  const bool disc = wfzPspIsDiscPath(path);
  if (q.result) *q.result = -1;
  while (!q.cancel) {
    if (disc) WaitDisc(q.cancel);
    // Each try seeks again, because a failed read and the end-of-file check below both move the
    // position.
    int64_t r = hostfs::Lseek(fd, offset, hostfs::kSeekSet);
    if (r == offset) r = Await(fd, hostfs::ReadAsync(fd, buffer, size));
    if (r == size) {
      if (q.result) *q.result = static_cast<int32_t>(size);
      return;
    }
    if (!disc) return;
    WFZ_ERROR("read error (%s,%X)\n", path, static_cast<unsigned>(r));
    // A short read that reaches the file's end, or a file past its image,
    // is the file itself: it stays short.
    const int64_t end = hostfs::Lseek(fd, 0, hostfs::kSeekEnd);
    // For example, 4096 bytes asked at offset 6000 of an 8192-byte file give 2192; 6000 + 2192
    // reaches the end, so another try could not bring more.
    if ((r >= 0 && end >= 0 && offset + r >= end) || r == hostfs::kErrPastEnd || r == hostfs::kErrBadFd) return;
    PauseForRetry(q.cancel);
  }
}

void DoClose(FileRequest& q) {
  const int fd = static_cast<int>(q.a[1]);
  if (fd < 0) return;
  const int r = hostfs::Close(fd);
  if (r < 0) WFZ_ERROR("close error (%d, %X)\n", fd, static_cast<unsigned>(r));
}

int FreqThreadMain(void*) {
  threads::SetHostThreadFloatMode();
  for (;;) {
    threads::WaitSema(g_left);
    // Tested straight after the wait because wfzPspFreqTerm uses the same semaphore to wake the
    // thread for its exit. Requests still queued then are not run.
    if (!g_freqRunning) break;
    threads::WaitSema(g_queLock);
    if (g_queued == 0) {
      threads::SignalSema(g_queLock);
      continue;
    }
    // Working on a copy frees the queue place before the slow file work starts. The entry becomes
    // the running one under the same lock that removes it from the queue, so Busy sees no gap
    // between the two states.
    g_running = g_queue[g_head];
    g_running.cancel = false;
    g_runningValid = true;
    g_head = (g_head + 1) % g_capacity;
    --g_queued;
    threads::SignalSema(g_queLock);
    threads::SignalSema(g_free);
    if (WfzFreqHook h = g_freqHook.load()) h(g_running.owner, g_running.type);
    switch (g_running.type) {
      case kWfzFreqOpen:
        DoOpen(g_running);
        break;
      case kWfzFreqClose:
        DoClose(g_running);
        break;
      case kWfzFreqRead:
        DoRead(g_running);
        break;
      // Cancelled entries end here. They keep their place and are taken out like the others, which
      // keeps both counting semaphores in step with g_queued.
      default:
        break;
    }
    // The running mark goes before the signal, so that a waiter woken by it finds the owner no
    // longer busy.
    threads::WaitSema(g_queLock);
    g_runningValid = false;
    threads::SignalSema(g_queLock);
    threads::SignalSema(g_waitSema);
  }
  WFZ_INFO("Freq free stack (%d/%d)\n", g_freqStack, g_freqStack);
  return 0;
}

// An owner is busy while one of its requests runs or is queued. Cancelled queue entries carry
// owner -1 and no longer count for it.
bool Busy(int32_t owner) {
  threads::WaitSema(g_queLock);
  bool busy = g_runningValid && g_running.owner == owner;
  for (int32_t i = 0; i < g_queued && !busy; ++i) busy = g_queue[(g_head + i) % g_capacity].owner == owner;
  threads::SignalSema(g_queLock);
  return busy;
}

int Queue(int32_t owner, int32_t type, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5,
          std::atomic<int32_t>* result) {
  if (!g_queue) return 0;
  // A free place is awaited before the lock is taken. In the other order a full queue would block
  // here with the lock held, and the request thread needs that lock to free a place.
  threads::WaitSema(g_free);
  threads::WaitSema(g_queLock);
  FileRequest& q = g_queue[g_tail];
  q.owner = owner;
  q.type = type;
  q.a[0] = a1, q.a[1] = a2, q.a[2] = a3, q.a[3] = a4, q.a[4] = a5;
  q.result = result;
  q.cancel = false;
  g_tail = (g_tail + 1) % g_capacity;
  ++g_queued;
  threads::SignalSema(g_queLock);
  threads::SignalSema(g_left);
  return 1;
}

// ---- Slots ---------------------------------------------------------------

void ReleaseDecoder(WfzAt3Slot& s) {
  if (s.decoder < 0) return;
  // Decoder ids are shared by the slots, so taking and releasing them go through one semaphore.
  threads::WaitSema(g_slotSema);
  atrac::ReleaseId(s.decoder);
  s.decoder = -1;
  threads::SignalSema(g_slotSema);
  Sleep(kStepUs);
}

void CloseFile(WfzAt3Slot& s) {
  // Cancelling comes before the handle is looked at: an open that is still running may store a
  // handle until the cancel returns, and that handle must be closed too.
  wfzPspCancelRequests(s.index);
  if (s.file >= 0) {
    Queue(s.index, kWfzFreqClose, reinterpret_cast<intptr_t>(s.path), s.file, 0, 0, 0, nullptr);
    wfzPspIsRequestBusy(s.index, true);
    s.file = -1;
  }
  s.readPending = 0;
}

// The slot stays active after this. The mixer can play what the ring still holds, and the slot
// becomes idle once a stop is requested.
void EndSlot(WfzAt3Slot& s) {
  ReleaseDecoder(s);
  CloseFile(s);
  s.ended = 1;
}

// Waits for the slot's requests in 10 ms steps; false when a stop came first.
bool AwaitRequests(WfzAt3Slot& s) {
  while (Busy(s.index)) {
    // The request is left where it is; the thread's stop branch cancels it through CloseFile.
    if (s.stopRequested) return false;
    Sleep(kStepUs);
  }
  return true;
}

// Step 4: a decoder id and the first data. False: try again later.
bool Start(WfzAt3Slot& s) {
  threads::WaitSema(g_slotSema);
  // The count is checked and the id taken under one hold of the semaphore, so two slots cannot
  // both take the last id. Without an id the slot stays unstarted and tries again on its next
  // round.
  const int id = atrac::IdsInUse(s.codec) < atrac::kIdsPerCodec ? atrac::GetId(s.codec) : -1;
  threads::SignalSema(g_slotSema);
  if (id < 0) {
    Sleep(kStepUs);
    return false;
  }
  s.decoder = id;
  uint32_t size = std::min(s.dataSize, kInputBytes);
  if (s.source == 0) {
    std::memcpy(s.input, s.data, size);
  } else {
    Queue(s.index, kWfzFreqOpen, reinterpret_cast<intptr_t>(s.path), reinterpret_cast<intptr_t>(&s.file),
          reinterpret_cast<intptr_t>(&s.fileSize), 0, 0, nullptr);
    if (!AwaitRequests(s)) return true;
    if (s.file < 0) {
      // Unlike the other failures, which only end the slot, a file that does not open also stops
      // it: the thread's next round makes it idle without waiting for the owner.
      s.stopRequested = 1;
      EndSlot(s);
      return true;
    }
    // The test keeps the unsigned subtraction from wrapping when the offset lies past the end.
    // With a 10000-byte file, offset 6000 and 9000 bytes of data, 8192 would be asked but only the
    // 4000 present are read.
    const uint32_t avail = s.fileSize > s.fileOffset ? s.fileSize - s.fileOffset : 0;
    size = std::min(size, avail);
    s.readResult = 0;
    Queue(s.index, kWfzFreqRead, reinterpret_cast<intptr_t>(s.path), s.file, s.fileOffset,
          reinterpret_cast<intptr_t>(s.input), size, &s.readResult);
    if (!AwaitRequests(s)) return true;
    if (s.readResult.load() != static_cast<int32_t>(size)) {
      EndSlot(s);
      return true;
    }
  }
  int r = atrac::SetData(s.decoder, s.input, kInputBytes, size);
  // The bank's bit rate chose the codec and the ring: a stream of another
  // rate would be played with the wrong ones.
  const atrac::RiffInfo* info = r < 0 ? nullptr : atrac::GetInfo(s.decoder);
  if (r >= 0 && (!info || static_cast<int32_t>(info->kbps) != s.bitRate)) r = atrac::kErrFormat;
  if (r < 0) {
    WFZ_ERROR("AT3 : SetData (%X)\n", static_cast<unsigned>(r));
    EndSlot(s);
    return true;
  }
  if (s.loop >= 0) {
    r = atrac::SetLoopNum(s.decoder, s.loop == 0 ? -1 : s.loop);
    if (r < 0) {
      WFZ_ERROR("AT3 : SetLoopNum (%d)\n", r);
      EndSlot(s);
      return true;
    }
  }
  s.started = true;
  return true;
}

// The caller must have checked the room. With a 2048-frame ring and writePos 8000, writing starts
// at frame 2000: of 1024 frames 48 go to the end and 976 to the start, leaving writePos at 3904.
void PutRing(WfzAt3Slot& s, const int16_t* frames, uint32_t count) {
  const uint32_t ringFrames = s.ringSize / 4;
  uint32_t at = s.writePos / 4;
  for (uint32_t i = 0; i < count; ++i) {
    s.ring[2 * at] = frames[2 * i];
    s.ring[2 * at + 1] = frames[2 * i + 1];
    at = (at + 1) % ringFrames;
  }
  s.writePos = at * 4;
  // The count rises only after the samples are stored, so the mixer does not see frames that are
  // not there yet.
  s.ringLock.lock();
  s.filled += count * 4;
  s.ringLock.unlock();
}

void DecodeStep(WfzAt3Slot& s) {
  uint32_t next = 0;
  int r = atrac::GetNextSample(s.decoder, &next);
  if (r < 0) {
    WFZ_ERROR("AT3 : GetNextSample (%X)\n", static_cast<unsigned>(r));
    EndSlot(s);
    return;
  }
  int32_t remain = 0;
  atrac::GetRemainFrame(s.decoder, &remain);
  s.ringLock.lock();
  const uint32_t room = s.ringSize - s.filled;
  s.ringLock.unlock();
  // The measured room stays valid without the lock, since this thread alone adds to the ring and
  // the mixer can only make more room. With no frame remaining the step does nothing and FeedStep
  // gets its turn.
  if (room < next * 4 || remain == 0) return;
  int16_t out[2 * atrac::kMaxFrameSamples];
  uint32_t samples = 0;
  int end = 0;
  r = atrac::Decode(s.decoder, out, &samples, &end);
  if (r < 0) {
    WFZ_ERROR("AT3 : DecodeData (%X)\n", static_cast<unsigned>(r));
    EndSlot(s);
    return;
  }
  PutRing(s, out, std::min(samples, room / 4));
  s.decoded = 1;
  if (end) EndSlot(s);
}

// Step 6; true when the round fed or asked for data.
bool FeedStep(WfzAt3Slot& s) {
  // One read is outstanding at a time, and DecodeStep goes on with the data it has meanwhile. The
  // decoder hears of the new bytes only once they have all arrived.
  if (s.readPending) {
    if (Busy(s.index)) return false;
    s.readPending = 0;
    if (s.readResult.load() != static_cast<int32_t>(s.pendingRead)) {
      EndSlot(s);
      return true;
    }
    const int r = atrac::AddStreamData(s.decoder, s.pendingRead);
    if (r < 0) {
      WFZ_ERROR("AT3 : AddStreamData (%X)\n", static_cast<unsigned>(r));
      EndSlot(s);
    }
    return true;
  }
  uint8_t* write = nullptr;
  uint32_t bytes = 0, pos = 0;
  int r = atrac::StreamInfo(s.decoder, &write, &bytes, &pos);
  if (r < 0) {
    WFZ_ERROR("AT3 : GetStreamDataInfo (%X)\n", static_cast<unsigned>(r));
    EndSlot(s);
    return true;
  }
  if (bytes == 0) return false;
  if (s.source == 0) {
    // The decoder's position comes from the data's own header: bounded by
    // the size the bank gives before anything is copied.
    if (pos >= s.dataSize) {
      EndSlot(s);
      return true;
    }
    bytes = std::min(bytes, s.dataSize - pos);
    std::memcpy(write, s.data + pos, bytes);
    r = atrac::AddStreamData(s.decoder, bytes);
    if (r < 0) {
      WFZ_ERROR("AT3 : AddStreamData (%X)\n", static_cast<unsigned>(r));
      EndSlot(s);
    }
    return true;
  }
  const uint32_t avail = s.dataSize > pos ? s.dataSize - pos : 0;
  bytes = std::min(bytes, avail);
  if (bytes == 0) {
    EndSlot(s);
    return true;
  }
  s.pendingRead = bytes;
  // Cleared before queuing, because the request thread may write the result as soon as the request
  // is visible.
  s.readResult = 0;
  s.readPending = 1;
  // The decoder's position counts from the start of the sound, so the sound's offset within the
  // file is added.
  Queue(s.index, kWfzFreqRead, reinterpret_cast<intptr_t>(s.path), s.file, s.fileOffset + pos,
        reinterpret_cast<intptr_t>(write), bytes, &s.readResult);
  return true;
}

int SlotThreadMain(void* arg) {
  threads::SetHostThreadFloatMode();
  WfzAt3Slot& s = *static_cast<WfzAt3Slot*>(arg);
  for (;;) {
    // The wait has a time-out: a termination's signal can meet a count that
    // is already full (an active slot) and be lost.
    const bool woken = threads::WaitSema(s.reqSema, 1, kIdleCheckUs) >= 0;
    // Tested before the time-out result, so a termination whose signal was lost is still noticed
    // when the wait runs out.
    if (!s.threadRunning) break;
    if (!woken) continue;
    // Puts back the count just taken: an active slot keeps it at 1 and runs round after round,
    // while an idle slot sleeps at 0.
    threads::SignalSema(s.reqSema);
    if (s.stopRequested) {
      ReleaseDecoder(s);
      CloseFile(s);
      s.started = false;
      // The count goes back to empty before the slot shows idle: an open
      // that follows at once must find room for its signal, or the wake-up
      // is lost and the slot stays active without a thread.
      threads::PollSema(s.reqSema);
      s.active = 0;
      continue;
    }
    if (s.ended) {
      Sleep(kStepUs);
      continue;
    }
    if (!s.started) {
      Start(s);
      continue;
    }
    DecodeStep(s);
    // EndSlot has released the decoder, so there is nothing left to feed.
    if (s.ended) continue;
    if (!FeedStep(s)) Sleep(kStepUs);
  }
  WFZ_INFO("ATRAC3 free stack (%d/%d)\n", 0, 0);
  return 0;
}

// Picks the first idle slot and resets it but does not mark it taken; Activate does that after the
// caller has filled in the source. Opens must therefore come one at a time.
int32_t Open(int32_t owner, int32_t bitRate, int32_t channels, int32_t loop, uint8_t source) {
  int32_t codec = 0;
  uint32_t ring = 0;
  switch (bitRate) {
    case 32:
    case 48:
    case 64:
    case 96:
    case 128:
    case 192:
    case 256:
      codec = atrac::kCodecAt3Plus, ring = kRingPlus;
      break;
    case 66:
    case 105:
    case 132:
      codec = atrac::kCodecAt3, ring = kRingAt3;
      break;
    default:
      WFZ_ERROR("unsupported AT3 rate (%d)\n", bitRate);
      return -1;
  }
  for (int32_t i = 0; i < g_count; ++i) {
    WfzAt3Slot& s = g_slots[i];
    if (s.active) continue;
    s.owner = owner;
    s.source = source;
    s.codec = codec;
    s.bitRate = bitRate;
    s.channels = channels;
    s.loop = loop;
    s.left = 4096;
    s.right = 4096;
    s.file = -1;
    s.decoder = -1;
    s.outputTaken = s.stopRequested = s.paused = s.ended = s.decoded = 0;
    s.readPending = 0;
    s.started = false;
    s.ringSize = ring;
    s.writePos = s.readPos = s.filled = 0;
    return i;
  }
  WFZ_ERROR("empty psp-at3 slot\n");
  return -1;
}

// Scales n stereo frames by the levels and stores them or adds them with
// saturation; straight runs, so the compiler can widen the loop.
void MixRun(const int16_t* src, int16_t* dst, uint32_t n, int32_t l, int32_t r, bool store) {
  if (store) {
    for (uint32_t f = 0; f < n; ++f) {
      // 4096 is full level. The clamp matters even without adding: -32768 at level -4096 gives
      // 32768, one more than a sample can hold.
      dst[2 * f] = static_cast<int16_t>(std::clamp((src[2 * f] * l) >> 12, -32768, 32767));
      dst[2 * f + 1] = static_cast<int16_t>(std::clamp((src[2 * f + 1] * r) >> 12, -32768, 32767));
    }
    return;
  }
  for (uint32_t f = 0; f < n; ++f) {
    // For example, 30000 in the period plus 10000 at level 2048 makes 30000 + 5000, which is held
    // at 32767.
    dst[2 * f] = static_cast<int16_t>(std::clamp(dst[2 * f] + ((src[2 * f] * l) >> 12), -32768, 32767));
    dst[2 * f + 1] = static_cast<int16_t>(std::clamp(dst[2 * f + 1] + ((src[2 * f + 1] * r) >> 12), -32768, 32767));
  }
}

// The last step of an open. The atomic store publishes the fields set before it to the mixer, and
// the signal starts the thread's rounds.
void Activate(WfzAt3Slot& s) {
  s.active = 1;
  threads::SignalSema(s.reqSema);
}

}  // namespace

int wfzPspFreqInit(int32_t capacity, int32_t priority, int32_t stack) {
  wfzPspFreqTerm();
  g_capacity = std::max(1, capacity);
  g_queue = new (std::nothrow) FileRequest[static_cast<size_t>(g_capacity)];
  if (!g_queue) {
    WFZ_ERROR("failed to create file request slot (%d)\n", g_capacity);
    return 0;
  }
  g_head = g_tail = g_queued = 0;
  g_runningValid = false;
  // The one extra count leaves room for the termination signal when the queue is full.
  g_left = threads::CreateSema("wfz-psp-freq-left-sema", 0, g_capacity + 1);
  g_free = threads::CreateSema("wfz-psp-freq-free-sema", g_capacity, g_capacity);
  g_queLock = threads::CreateSema("wfz-psp-freq-que-sema", 1, 1);
  g_waitSema = threads::CreateSema("wfz-psp-freq-wait-sema", 0, 1);
  if (g_left < 1 || g_free < 1 || g_queLock < 1 || g_waitSema < 1) {
    WFZ_ERROR("failed to create file request sema\n");
    wfzPspFreqTerm();
    return 0;
  }
  g_freqStack = stack;
  g_freqRunning = true;
  g_freqThread =
      threads::CreateThread("wfz-psp-freq-thr", FreqThreadMain, priority, static_cast<uint32_t>(std::max(0, stack)));
  if (g_freqThread < 1 || threads::StartThread(g_freqThread, nullptr) < 0) {
    WFZ_ERROR("failed to create file request thread\n");
    // Zeroed so that the clean-up does not wait for the end of a thread that never started.
    g_freqThread = 0;
    wfzPspFreqTerm();
    return 0;
  }
  return 1;
}

void wfzPspFreqTerm() {
  if (g_freqThread > 0) {
    g_freqRunning = false;
    threads::SignalSema(g_left);
    threads::WaitThreadEnd(g_freqThread);
    g_freqThread = 0;
  }
  g_freqRunning = false;
  for (threads::SemaId* id : {&g_left, &g_free, &g_queLock, &g_waitSema}) {
    if (*id > 0) threads::DeleteSema(*id);
    *id = 0;
  }
  delete[] g_queue;
  g_queue = nullptr;
  g_capacity = g_queued = g_head = g_tail = 0;
}

int wfzPspFileRequest(int32_t owner, int32_t type, intptr_t a1, intptr_t a2, intptr_t a3, intptr_t a4, intptr_t a5) {
  if (type == kWfzFreqClose) {
    wfzPspCancelRequests(owner);
    if (!Queue(owner, type, a1, a2, a3, a4, a5, nullptr)) return 0;
    wfzPspIsRequestBusy(owner, true);
    return 1;
  }
  return Queue(owner, type, a1, a2, a3, a4, a5, nullptr);
}

void wfzPspCancelRequests(int32_t owner) {
  if (!g_queue) return;
  threads::WaitSema(g_queLock);
  // Queued entries are blanked in place, while the running one can only be told to give up. The
  // wait below then makes sure that no request still uses the owner's buffers on return. It runs
  // without the lock, which the request thread needs to finish.
  for (int32_t i = 0; i < g_queued; ++i) {
    FileRequest& q = g_queue[(g_head + i) % g_capacity];
    if (q.owner == owner) q.owner = -1, q.type = kWfzFreqCancelled;
  }
  if (g_runningValid && g_running.owner == owner) g_running.cancel = true;
  threads::SignalSema(g_queLock);
  while (Busy(owner)) Sleep(1000);
}

bool wfzPspIsRequestBusy(int32_t owner, bool wait) {
  if (!g_queue) return false;
  bool busy = Busy(owner);
  while (busy && wait) {
    // Waiters of different owners share this semaphore and its count stops at 1, so another waiter
    // may take the signal. The 10 ms limit makes each one look again by itself.
    threads::WaitSema(g_waitSema, 1, kStepUs);
    busy = Busy(owner);
  }
  return busy;
}

bool wfzPspIsDiscPath(const char* path) { return path && std::strncmp(path, "disc0:", 6) == 0; }

void wfzPspSetFreqHook(WfzFreqHook hook) { g_freqHook = hook; }

// A failure returns 0 and leaves what was already created for wfzPspAt3Term, which skips the parts
// a slot never got.
int wfzPspAt3Init(int32_t n, int32_t priority, int32_t stack) {
  wfzPspAt3Term();
  n = std::max(0, n);
  g_slots = new (std::nothrow) WfzAt3Slot[static_cast<size_t>(n)];
  if (!g_slots) return 0;
  g_count = n;
  g_slotSema = threads::CreateSema("wfz-psp-at3-slotsema", 1, 1);
  if (g_slotSema < 1) {
    WFZ_ERROR("failed to create AT3 slot-sema\n");
    return 0;
  }
  for (int32_t i = 0; i < n; ++i) {
    WfzAt3Slot& s = g_slots[i];
    s.index = i;
    s.reqSema = threads::CreateSema("wfz-psp-at3-reqsema", 0, 1);
    if (s.reqSema < 1) {
      WFZ_ERROR("failed to create AT3 req-sema\n");
      return 0;
    }
    s.threadRunning = true;
    s.thread =
        threads::CreateThread("wfz-psp-at3-th", SlotThreadMain, priority, static_cast<uint32_t>(std::max(0, stack)));
    if (s.thread < 1 || threads::StartThread(s.thread, &s) < 0) {
      WFZ_ERROR("failed to create AT3 thread\n");
      s.thread = 0;
      s.threadRunning = false;
      return 0;
    }
  }
  return 1;
}

// Each thread has ended before its decoder and file are touched. Call this before wfzPspFreqTerm:
// files are closed through the request queue, and without a queue that step is skipped.
void wfzPspAt3Term() {
  for (int32_t i = 0; i < g_count; ++i) {
    WfzAt3Slot& s = g_slots[i];
    if (s.thread > 0) {
      s.threadRunning = false;
      threads::SignalSema(s.reqSema);
      threads::WaitThreadEnd(s.thread);
      s.thread = 0;
    }
    if (s.decoder >= 0) atrac::ReleaseId(s.decoder);
    s.decoder = -1;
    if (g_queue) CloseFile(s);
    if (s.reqSema > 0) threads::DeleteSema(s.reqSema);
  }
  delete[] g_slots;
  g_slots = nullptr;
  g_count = 0;
  if (g_slotSema > 0) threads::DeleteSema(g_slotSema);
  g_slotSema = 0;
}

int32_t wfzPspAt3OpenMem(int32_t owner, int32_t bitRate, int32_t channels, const void* address, uint32_t size,
                         int32_t loop) {
  const int32_t i = Open(owner, bitRate, channels, loop, 0);
  if (i < 0) return -1;
  WfzAt3Slot& s = g_slots[i];
  // The data is not copied here. It must stay valid until the slot is idle, not merely until the
  // stop is requested, since the thread may still be copying from it.
  s.data = static_cast<const uint8_t*>(address);
  s.path[0] = 0;
  s.fileOffset = 0;
  s.dataSize = address ? size : 0;
  Activate(s);
  return i;
}

int32_t wfzPspAt3OpenFile(int32_t owner, int32_t bitRate, int32_t channels, const char* path, uint32_t offset,
                          uint32_t size, int32_t loop, int32_t) {
  // Checked before a slot is chosen, so that the copy below fits: at most 255 characters and the
  // terminator.
  if (!path || std::strlen(path) >= kPathBytes) return -1;
  const int32_t i = Open(owner, bitRate, channels, loop, 1);
  if (i < 0) return -1;
  WfzAt3Slot& s = g_slots[i];
  s.data = nullptr;
  std::strcpy(s.path, path);
  s.fileOffset = offset;
  s.dataSize = size;
  Activate(s);
  return i;
}

// Only sets the flag. The slot's thread releases the decoder and the file on a later round, and
// the slot stays active until then.
void wfzPspAt3Stop(int32_t slot) {
  if (WfzAt3Slot* s = Check(slot, "Stop")) s->stopRequested = 1;
}

void wfzPspAt3StopAll() {
  for (int32_t i = 0; i < g_count; ++i)
    if (g_slots[i].active) g_slots[i].stopRequested = 1;
}

void wfzPspAt3SetVolume(int32_t slot, int32_t left, int32_t right) {
  if (WfzAt3Slot* s = Check(slot, "SetVolume")) {
    // A negative level inverts the wave; -4096 is full level with the sign turned.
    s->left = static_cast<int16_t>(std::clamp(left, -4096, 4096));
    s->right = static_cast<int16_t>(std::clamp(right, -4096, 4096));
  }
}

// Only the mixer looks at this flag. The thread goes on decoding until the ring has no room for
// another frame.
void wfzPspAt3Pause(int32_t slot, int32_t flag) {
  if (WfzAt3Slot* s = Check(slot, "Pause")) s->paused = flag ? 1 : 0;
}

int32_t wfzPspAt3GetStatus(int32_t slot) {
  if (slot < 0 || slot >= g_count) return 0;
  const WfzAt3Slot& s = g_slots[slot];
  if (!s.active || s.stopRequested) return 0;
  // A playing slot with decoded data gives 1 + 2 + 32 = 35; once its decoding has ended and the
  // rest plays out, 51. A stopped slot already gives 0 while its thread is still clearing up.
  return 1 | (s.outputTaken ? 2 : 0) | (s.paused ? 4 : 0) | (s.ended ? 16 : 0) | (s.decoded ? 32 : 0);
}

// With empty set, the period's old contents do not count: the first slot with output overwrites
// them and later ones add. The return value tells whether the period is still unwritten.
bool wfzPspAt3Mix(int16_t* period, uint32_t frames, bool empty) {
  for (int32_t i = 0; i < g_count; ++i) {
    WfzAt3Slot& s = g_slots[i];
    if (!s.active || s.paused) continue;
    s.outputTaken = 0;
    // An ended slot's last piece is shorter than a period: it plays with
    // silence after it rather than being dropped by the stop that follows.
    const bool ended = s.ended;
    s.ringLock.lock();
    const uint32_t held = s.ringSize ? s.filled / 4 : 0;
    s.ringLock.unlock();
    // With 100 frames held and 256 wanted, a running slot is left out of this period until it has
    // more, while an ended one gives its last 100.
    const uint32_t take = held >= frames ? frames : ended ? held : 0;
    if (take == 0) continue;
    s.outputTaken = 1;
    const uint32_t ringFrames = s.ringSize / 4;
    const uint32_t at = s.readPos / 4;
    // The piece may wrap: 256 frames from frame 1948 of a 2048-frame ring are 100 up to the end
    // and 156 from the start.
    const uint32_t first = std::min(take, ringFrames - at);
    // The hook gets the samples before the levels are applied, in two calls when the piece wraps.
    if (WfzAt3Hook h = g_hook.load()) {
      if (s.owner >= 0) {
        h(s.owner, s.ring + 2 * at, first);
        if (first < take) h(s.owner, s.ring, take - first);
      }
    }
    // Read once, so that a volume change in the middle of the mix cannot give the two runs
    // different levels.
    const int32_t l = s.left, r = s.right;
    MixRun(s.ring + 2 * at, period, first, l, r, empty);
    MixRun(s.ring, period + 2 * first, take - first, l, r, empty);
    // Needed only when storing; when adding, the rest of the period already holds the earlier
    // slots' sound.
    if (empty && take < frames) std::fill(period + 2 * take, period + 2 * frames, int16_t{0});
    s.readPos = ((at + take) % ringFrames) * 4;
    s.ringLock.lock();
    // Given back after the samples were read, or the decode thread could overwrite them during the
    // mix. It subtracts instead of storing a new value because that thread may have added frames
    // since the count was read.
    s.filled -= take * 4;
    s.ringLock.unlock();
    empty = false;
  }
  return empty;
}

// Returns the hook that was set before, so the caller can put it back.
WfzAt3Hook wfzPspSetAt3Hook(WfzAt3Hook hook) { return g_hook.exchange(hook); }
int32_t wfzPspAt3SlotCount() { return g_count; }
uint32_t wfzPspAt3RingSize(int32_t slot) { return slot >= 0 && slot < g_count ? g_slots[slot].ringSize : 0; }
int32_t wfzPspAt3Codec(int32_t slot) { return slot >= 0 && slot < g_count ? g_slots[slot].codec : 0; }
uint32_t wfzPspAt3Buffered(int32_t slot) {
  if (slot < 0 || slot >= g_count) return 0;
  WfzAt3Slot& s = g_slots[slot];
  s.ringLock.lock();
  const uint32_t n = s.filled / 4;
  s.ringLock.unlock();
  return n;
}
bool wfzPspAt3IsActive(int32_t slot) { return slot >= 0 && slot < g_count && g_slots[slot].active; }

// Stop the slots first: one that ended by itself stays active until a stop is requested, and this
// would wait for it without end.
void wfzPspWaitIdle() {
  for (int32_t i = 0; i < g_count; ++i)
    while (g_slots[i].active) Sleep(kStepUs);
}
