// The two caution notices (processes 18 and 19): one full-screen picture
// each, held for 180 steps, faded to black in 16, then exit code 1; START
// ends them at once.
#pragma once

#include "flow/CMProc.h"

class COCaution0Proc : public CMProc {
 public:
  static CMProc* Factory();
};

class COCaution1Proc : public CMProc {
 public:
  static CMProc* Factory();
};
