// Captures what the sound library prints, for tests that check its messages.
#pragma once

#include <mutex>
#include <string>

#include "sound/wfz/WfzSys.h"

namespace wfztest {

inline std::mutex& CaptureLock() {
  static std::mutex m;
  return m;
}
inline std::string& Captured() {
  static std::string s;
  return s;
}
inline void CapturePrint(const char* text) {
  std::lock_guard<std::mutex> g(CaptureLock());
  Captured() += text;
}

// Installs the capture for its lifetime and gives back what was printed.
class PrintCapture {
 public:
  PrintCapture() : old_(wfzSysSetPrintHook(CapturePrint)) { Take(); }
  ~PrintCapture() { wfzSysSetPrintHook(old_); }
  std::string Take() {
    std::lock_guard<std::mutex> g(CaptureLock());
    std::string s;
    s.swap(Captured());
    return s;
  }

 private:
  WfzPrintHook old_;
};

// The library initialised for one test and terminated after it.
class Library {
 public:
  explicit Library(const char* text = nullptr) { ok_ = wfzSysInit(text); }
  ~Library() {
    if (wfzSysIsInitialized()) wfzSysTerm();
  }
  bool ok() const { return ok_ != 0; }

 private:
  int ok_;
};

}  // namespace wfztest
