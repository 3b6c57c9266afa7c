// The sound test (process 14). The sound subsystem makes it; its row calls
// the factory the start-up binds and makes nothing while none is bound.
#pragma once

#include "flow/CMProc.h"

class CKSoundTestProc : public CMProc {
 public:
  static CMProc* Factory();
};
using CKSoundTestFactory = CMProc* (*)();
void BindSoundTestProc(CKSoundTestFactory factory);
