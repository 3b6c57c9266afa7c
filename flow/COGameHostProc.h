// The game host process (ids 11, 12, 13 and 30) as the event system reaches
// it: the two operations after the process slots. Field play implements it.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"

class COGameHostProc : public CMProc {
 public:
  virtual void SetMovie(int32_t n) = 0;
  virtual bool HasNoMovie() = 0;  // the movie number is 16

  static COGameHostProc* GetInstance();  // the living host or null
  static void SetInstance(COGameHostProc* proc);
};
