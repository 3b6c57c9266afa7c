// The SDL2 window: one thread owns SDL's video side, pumps its events into the
// controller and shows the newest frame the game has handed over. The game
// thread only copies a frame into a mailbox, so presenting never holds it up.
#include "platform/Window.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Exit.h"
#include "platform/linux/SdlInput.h"

namespace hostwindow {
namespace {

constexpr size_t kFrameBytes = static_cast<size_t>(kFrameWidth) * kFrameHeight * 4;
constexpr int kRoundMs = 5;  // longest the thread sleeps between event pumps

struct State {
  std::mutex lock;  // guards the mailbox and the start-up handshake
  std::condition_variable started;
  std::thread thread;
  std::atomic<bool> open{false};
  std::atomic<bool> quit{false};
  // Set by any thread and carried out by the window thread, which alone calls SDL's window
  // functions.
  std::atomic<bool> fullscreenRequest{false};
  std::atomic<bool> fullscreen{false};
  std::atomic<uint64_t> presented{0};
  std::atomic<uint64_t> nativeId{0};
  bool startDone = false;
  bool startOk = false;
  // Holds one frame: a newer one overwrites a frame not yet shown, so frames are dropped instead
  // of queued.
  std::vector<uint8_t> mailbox = std::vector<uint8_t>(kFrameBytes);
  bool fresh = false;  // a frame waits in the mailbox
};

// Destroyed at exit, so Close must have joined the thread by then; a std::thread that is still
// joinable ends the process when destroyed.
State& Get() {
  static State s;
  return s;
}

bool IsFullscreenKey(const SDL_KeyboardEvent& k) {
  if (k.keysym.scancode == SDL_SCANCODE_F11) return true;
  bool enter = k.keysym.scancode == SDL_SCANCODE_RETURN || k.keysym.scancode == SDL_SCANCODE_KP_ENTER;
  return enter && (k.keysym.mod & KMOD_ALT) != 0;
}

// Handles one event on the window thread.
void HandleEvent(SDL_Window* window, const SDL_Event& e) {
  State& s = Get();
  switch (e.type) {
    case SDL_QUIT:
      hostexit::RaiseExit();
      return;
    case SDL_WINDOWEVENT:
      // Only this window's own close button counts, hence the comparison of ids.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE && e.window.windowID == SDL_GetWindowID(window)) {
        hostexit::RaiseExit();
      }
      return;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // The fullscreen keys belong to the window, not to the game.
      if (IsFullscreenKey(e.key)) {
        // Key repeats are skipped, so holding the key down switches once.
        if (e.type == SDL_KEYDOWN && !e.key.repeat) s.fullscreenRequest = true;
        return;
      }
      break;
    default:
      break;
  }
  input::sdl::HandleEvent(e);
}

void Draw(SDL_Renderer* renderer, SDL_Texture* texture) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer, &w, &h);
  Rect r = FitFrame(w, h);
  SDL_Rect dst{r.x, r.y, r.w, r.h};
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  // The black clear fills the bars that FitFrame leaves around the picture.
  SDL_RenderClear(renderer);
  SDL_RenderCopy(renderer, texture, nullptr, &dst);
  SDL_RenderPresent(renderer);
}

// Body of the window thread, from SDL's start to its shutdown. SDL's video calls stay on this one
// thread.
void Run(std::string title, int scale) {
  State& s = Get();
  // Each path through the start-up must call this once, or Open would wait forever.
  auto finishStart = [&](bool ok) {
    std::lock_guard<std::mutex> g(s.lock);
    s.startDone = true;
    s.startOk = ok;
    s.started.notify_all();
  };
  // Only the display servers the environment names: SDL would otherwise
  // fall back to an invisible off-screen "window" when they cannot be reached.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!asked || !*asked) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x11 = std::getenv("DISPLAY");
    std::string drivers = std::string(wayland && *wayland ? "wayland," : "") + (x11 && *x11 ? "x11" : "");
    // The override priority is needed because SDL lets an existing environment variable, even an
    // empty one, win over a weaker hint. With both servers named the list is "wayland,x11", tried
    // in that order.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers.c_str(), SDL_HINT_OVERRIDE);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "vosk: no display server answers at %s%s%s%s (%s); running headless\n",
                 x11 && *x11 ? "DISPLAY=" : "", x11 && *x11 ? x11 : "",
                 wayland && *wayland ? (x11 && *x11 ? " or WAYLAND_DISPLAY=" : "WAYLAND_DISPLAY=") : "",
                 wayland && *wayland ? wayland : "", SDL_GetError());
    finishStart(false);
    return;
  }
  // SDL reads this hint when a texture is created, so it has to come before SDL_CreateTexture.
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // whole-number scaling stays sharp
  SDL_Window* window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        kFrameWidth * scale, kFrameHeight * scale, SDL_WINDOW_RESIZABLE);
  SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  // Second try with the software renderer when no other one can be made.
  if (!renderer && window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  // ABGR8888 names the packed 32-bit value; on a little-endian host its bytes lie in memory as R,
  // G, B, A, the order Present receives.
  SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING,
                                                      kFrameWidth, kFrameHeight)
                                  : nullptr;
  // One check covers all three steps, since a failed window or renderer leaves the texture null
  // too.
  if (!texture) {
    std::fprintf(stderr, "vosk: no window (%s); running headless\n", SDL_GetError());
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    finishStart(false);
    return;
  }
  SDL_SysWMinfo info;
  // SDL requires the version to be filled in before the query. Outside X11 the native id stays 0.
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) s.nativeId = info.info.x11.window;
  // A black window until the first frame arrives.
  std::vector<uint8_t> black(kFrameBytes, 0);
  // Every fourth byte is alpha, set to opaque.
  for (size_t i = 3; i < black.size(); i += 4) black[i] = 255;
  SDL_UpdateTexture(texture, nullptr, black.data(), kFrameWidth * 4);
  // Done before the start is reported, so input is already active when Open returns.
  input::sdl::Activate();
  finishStart(true);

  std::vector<uint8_t> frame(kFrameBytes);
  bool dirty = true;
  while (!s.quit) {
    SDL_Event e;
    // A new frame does not end this wait, so it may be picked up to 5 ms late. The inner loop then
    // drains all queued events before drawing.
    if (SDL_WaitEventTimeout(&e, kRoundMs)) {
      do {
        HandleEvent(window, e);
        // A resize or an uncovered window needs a redraw even without a new frame.
        if (e.type == SDL_WINDOWEVENT) dirty = true;
      } while (SDL_PollEvent(&e));
    }
    // Read and cleared in one step, so a request that arrives later is kept for the next round.
    // Two requests within one round count as one switch.
    if (s.fullscreenRequest.exchange(false)) {
      bool on = !s.fullscreen;
      SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
      s.fullscreen = on;
      dirty = true;
    }
    bool got = false;
    {
      std::lock_guard<std::mutex> g(s.lock);
      if (s.fresh) {
        // Swapping keeps the lock short. The old buffer goes back to the mailbox, and as Present
        // overwrites it fully its contents do not matter; both must stay kFrameBytes long.
        frame.swap(s.mailbox);
        s.fresh = false;
        got = true;
      }
    }
    if (got) SDL_UpdateTexture(texture, nullptr, frame.data(), kFrameWidth * 4);
    if (got || dirty) {
      Draw(renderer, texture);
      dirty = false;
      // Redraws of an old frame are not counted.
      if (got) ++s.presented;
    }
  }
  input::sdl::Deactivate();
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

// Looks only at the environment; a named server may still fail to answer, which Open finds out.
bool DisplayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

// Returns once the window exists or has failed, and true at once if it is already open. Call Open
// and Close from one controlling thread, as they do not lock against each other.
bool Open(const char* title, int scale) {
  State& s = Get();
  if (s.open) return true;
  s.quit = false;
  s.startDone = false;
  s.presented = 0;
  s.nativeId = 0;
  // The title is copied, so the caller's string need not outlive the call. A scale below 1 becomes
  // 1.
  s.thread = std::thread(Run, std::string(title ? title : "vosk"), std::max(scale, 1));
  std::unique_lock<std::mutex> g(s.lock);
  s.started.wait(g, [&] { return s.startDone; });
  bool ok = s.startOk;
  g.unlock();
  if (!ok) {
    // The failed thread has to be joined, or the next Open would assign over a joinable
    // std::thread and end the process.
    s.thread.join();
    return false;
  }
  s.open = true;
  return true;
}

// Waits for the window thread to tear everything down, so it must not be called on that thread.
void Close() {
  State& s = Get();
  if (!s.open) return;
  s.quit = true;
  s.thread.join();
  s.open = false;
  s.fullscreen = false;
  s.nativeId = 0;
}

bool IsOpen() { return Get().open; }

// `rgba` must hold kFrameBytes bytes. They are copied, so the caller may reuse the buffer at once;
// without an open window the frame is ignored.
void Present(const uint8_t* rgba) {
  State& s = Get();
  if (!s.open || !rgba) return;
  std::lock_guard<std::mutex> g(s.lock);
  std::memcpy(s.mailbox.data(), rgba, kFrameBytes);
  s.fresh = true;
}

uint64_t PresentedCount() { return Get().presented; }
uint64_t NativeId() { return Get().nativeId; }
// Only leaves a request; IsFullscreen changes when the window thread has carried it out.
void ToggleFullscreen() { Get().fullscreenRequest = true; }
bool IsFullscreen() { return Get().fullscreen; }

// Uses the largest whole scale that fits both ways: a window 3.5 frames wide and 2.2 high gets
// scale 2. A window smaller than the frame still gets 1, and the negative offsets then crop it
// evenly around the centre.
Rect FitFrame(int windowWidth, int windowHeight) {
  int scale = std::max(1, std::min(windowWidth / kFrameWidth, windowHeight / kFrameHeight));
  int w = kFrameWidth * scale, h = kFrameHeight * scale;
  return {(windowWidth - w) / 2, (windowHeight - h) / 2, w, h};
}

}  // namespace hostwindow
