// Process 34: plays the subtitled European movie with the subtitled player,
// inside its construction, and ends at its first step.
#pragma once

#include "flow/CMProc.h"

class CMProcMngImp;

class CKPsmfMovieProc : public CMProc {
 public:
  static CMProc* Factory();
};

// The process table's row 34.
CMProc* MakePsmfMovieProc(CMProcMngImp& mng);
