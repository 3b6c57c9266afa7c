// Process 20: plays one movie with the movie player and ends with exit code 1.
// Parents that play an event movie give its number through SetParam.
#pragma once

#include <cstdint>

#include "flow/CMProc.h"

class CMProcMngImp;

class CKMovieProc : public CMProc {
 public:
  // The movie the first Exec plays when SetParam played none.
  static CKMovieProc* Factory(int32_t movie = 1);
  // Plays movie n at once; 1 ended, 2 skipped.
  virtual int32_t PlayMovie(int32_t n) = 0;
};

// The process table's row 20: the process manager's movie number.
CMProc* MakeMovieProc(CMProcMngImp& mng);
