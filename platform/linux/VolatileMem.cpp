// The volatile-memory area: carved once from guest RAM; the lock is a flag.
#include "platform/VolatileMem.h"

#include <cstring>
#include <mutex>

#include "platform/GuestMemory.h"

namespace volmem {
namespace {

struct State {
  std::mutex lock;
  uint8_t* area = nullptr;
  bool locked = false;
  bool refuse = false;
};

State& S() {
  static State s;
  return s;
}

// Reserved on first use, with the lock held by the caller. If that fails the pointer stays null
// and the next call tries again.
uint8_t* Area() {
  State& s = S();
  if (!s.area) s.area = static_cast<uint8_t*>(guest::ReserveRam(kAreaSize, 64, "volatile memory"));
  return s.area;
}

}  // namespace

// Does not wait: -1 when the area is taken, refused or could not be reserved, with the outputs
// untouched.
int TryLock(int, void** address, uint32_t* size) {
  std::lock_guard<std::mutex> g(S().lock);
  uint8_t* area = Area();
  if (!area || S().locked || S().refuse) return -1;
  S().locked = true;
  if (address) *address = area;
  if (size) *size = kAreaSize;
  return 0;
}

int Unlock(int) {
  std::lock_guard<std::mutex> g(S().lock);
  if (!S().locked) return -1;
  S().locked = false;
  return 0;
}

bool IsLocked() {
  std::lock_guard<std::mutex> g(S().lock);
  return S().locked;
}

// Overwrites the area, so what an earlier holder left there is gone. Does nothing and returns
// false while it is locked.
bool SystemUse() {
  std::lock_guard<std::mutex> g(S().lock);
  uint8_t* area = Area();
  if (!area || S().locked) return false;
  std::memset(area, 0xA5, kAreaSize);
  return true;
}

// Affects later TryLock calls only; a lock already held stays until Unlock.
void RefuseLocks(bool refuse) {
  std::lock_guard<std::mutex> g(S().lock);
  S().refuse = refuse;
}

}  // namespace volmem
