// The title (process 4): SetParam picks one of three pages, two pictures that
// never end and the title screen, whose exit codes 4 (time-out) and 19..22
// (the confirmed entry) go to the sequence.
#pragma once

#include "flow/CMProc.h"

class COTitleProc : public CMProc {
 public:
  static CMProc* Factory();
};
