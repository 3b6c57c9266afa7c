// The ad-hoc link as the frame loop and the exit callback drive it.
#pragma once

#include <cstdint>

class CMAdhocLink {
 public:
  static void Update();
  static void PollDialog();
  static void Disconnect();
  static bool IsTerminated();
  // Test seam: the link stays unterminated for `updates` more Update calls
  // (-1 for ever).
  static void HoldOpenForTest(int32_t updates);
};
