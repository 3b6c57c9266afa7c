// The adhoc rigs' wait: frames until a condition holds, at most a limit.
#pragma once

namespace adhoctest {

// The frames taken before done held, limit when it holds only after the
// last, -1 when it never does.
template <typename Frame, typename Done>
int RunUntil(Frame frame, Done done, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (done()) return i;
    frame();
  }
  return done() ? limit : -1;
}

}  // namespace adhoctest
