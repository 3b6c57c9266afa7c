// The ad-hoc link as the frame loop and the exit callback drive it.
#pragma once

#include <cstdint>

class CMAdhocLink {
 public:
  static void Update();
  static void PollDialog();
  static void Disconnect();
  static bool IsTerminated();
  // Marks the link active and clears the fresh flag; the stand-in's link
  // connects only when a test says so.
  static void Start();
  static bool IsConnected();
  // A valid record from the peer has been taken.
  static bool IsFresh();
  // Test seam: the link stays unterminated for `updates` more Update calls
  // (-1 for ever).
  static void HoldOpenForTest(int32_t updates);
  // Test seams: a started link connects (or drops); a record arrives.
  static void ConnectForTest(bool connected);
  static void DeliverRecordForTest();
};
