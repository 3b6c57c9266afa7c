// The phase of a test actor's stand-in motion, stepped once a frame.
#pragma once

// A one-shot stops at its end and says so; a loop wraps round.
inline void StepFakePhase(float& phase, float step, bool once, bool& ended) {
  phase += step;
  if (phase >= 1.0f) {
    if (once) {
      phase = 1.0f, ended = true;
    } else {
      phase -= 1.0f;
    }
  }
}
