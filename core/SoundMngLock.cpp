// Storage of the sound manager's lifetime lock.
#include "core/SoundMngLock.h"

std::mutex& GetSoundMngLock() {
  static std::mutex* lock = new std::mutex;  // the VBlank thread may outlive main
  return *lock;
}
