// The sound library started once for a fuzz target, its messages dropped: a
// damaged input would print on every run.
#pragma once

#include "sound/wfz/WfzSys.h"

namespace fuzzwfz {

inline void Silent(const char*) {}

// True when the library started.
inline bool StartedQuietly() {
  static const bool ready = [] {
    wfzSysSetPrintHook(Silent);
    return wfzSysInit(nullptr) == 1;
  }();
  return ready;
}

}  // namespace fuzzwfz
