// The window to play in: shows the 480x272 display buffer scaled by whole
// numbers with black bars, feeds its keyboard and gamepad events to the
// controller and turns its close button into the exit callback.
#pragma once

#include <cstdint>

namespace hostwindow {

inline constexpr int kFrameWidth = 480;
inline constexpr int kFrameHeight = 272;

// True when the host has a display to open a window on.
bool DisplayAvailable();

// Opens the window (initial size: the frame times `scale`) on a thread of its
// own that pumps events and presents. False, with a message, when no window
// could be made.
bool Open(const char* title, int scale);
void Close();
bool IsOpen();

// Hands one frame (480 x 272 RGBA, rows top to bottom) to the window. It is
// copied and shown at the window's next round; this never waits for the
// screen, and a frame not shown yet is replaced by the newer one.
void Present(const uint8_t* rgba);

// Frames the window thread has put on screen.
uint64_t PresentedCount();
// The host window's own id (an X11 window for screenshots in tests), 0 when none.
uint64_t NativeId();
void ToggleFullscreen();
bool IsFullscreen();

// Where the frame goes in a window of w x h pixels: the largest whole scale
// that fits (at least 1), centred; the rest is black.
struct Rect {
  int x, y, w, h;
  bool operator==(const Rect&) const = default;
};
Rect FitFrame(int windowWidth, int windowHeight);

}  // namespace hostwindow
