// The display manager: sets the graphics engine up once, opens and closes
// every frame, paces the game at 30 frames per second and blinks the corner
// notice icon; on the host it also hands each flipped frame to the window.
#pragma once

#include <cstdint>
#include <string>

#include "vtg/VtgCamera.h"
#include "vtg/VtgMath.h"

struct VtgContext;

class CMDisplayMng {
 public:
  virtual ~CMDisplayMng() = default;
  // The clear colour as four floats 0..1.
  virtual void Init(float r, float g, float b, float a) = 0;
  virtual void EndFrame() = 0;
  virtual void EmptyHook() = 0;
  virtual uint32_t SyncGpu() = 0;
  virtual void BeginFrame(VtgContext* context) = 0;
  virtual void InitViewSettings() = 0;
  virtual void DrawLoadMeter(VtgContext* context) = 0;
  virtual int RequestPowerTick() = 0;
  // Driven by the process manager's loading mark and the window managers.
  virtual void StartNoticeIcon() = 0;
  virtual void StopNoticeIcon() = 0;
  virtual void SetupNoticeIcon(int enable) = 0;
  virtual void DrawNoticeIcon(VtgContext* context) = 0;

  // Public: the debug screens make a camera for their text from these.
  VtgCameraDesc viewSettings{};
  VtgMatrix viewMatrix{};
};

// Screen rectangle, texture rectangle and colour of the notice icon.
struct CMNoticeSprite {
  int16_t x0, y0, x1, y1;
  int16_t u0, v0, u1, v1;
  uint32_t colour;
};

class CMDisplayMngPsp final : public CMDisplayMng {
 public:
  CMDisplayMngPsp();
  ~CMDisplayMngPsp() override;

  void Init(float r, float g, float b, float a) override;
  void EndFrame() override;
  void EmptyHook() override {}
  uint32_t SyncGpu() override;
  void BeginFrame(VtgContext* context) override;
  void InitViewSettings() override;
  void DrawLoadMeter(VtgContext* context) override;
  int RequestPowerTick() override;
  void StartNoticeIcon() override;
  void StopNoticeIcon() override;
  void SetupNoticeIcon(int enable) override;
  void DrawNoticeIcon(VtgContext* context) override;

  // Read by tests.
  uint16_t GetNoticeBlinks() const { return noticeBlinks_; }
  int16_t GetNoticeAlpha() const { return noticeAlpha_; }
  uint32_t GetNoticePicture() const { return noticePicture_; }
  const CMNoticeSprite& GetNoticeSprite() const { return noticeSprite_; }
  bool PowerTickRequested() const { return powerTickRequest_ != 0; }

 private:
  uint16_t noticeBlinks_ = 0;
  int16_t noticeAlpha_ = 255;
  uint32_t noticePicture_ = 0;
  CMNoticeSprite noticeSprite_{};
  float noticeAlphaFactor_ = 1.0f;
  uint8_t powerTickRequest_ = 0;
};

void CreateDisplayMng();
CMDisplayMng* GetDisplayMng();
void DestroyDisplayMng();
// Game-heap memory the frame's display list may still read (a sprite's grid
// and patch commands): the list built so far runs at the next BeginFrame, so
// the memory is freed after it. While no frames run it is freed at once.
void FreeAfterFrameList(void* memory);

// Program-wide pacing state. The draw-buffer index is the colour buffer the
// next frame is drawn into: 0 for VRAM offset 0, 1 for 0x88000.
struct CMDisplayPacing {
  int32_t lastFlip = -1;
  int32_t lastFrameVblanks = 1;
  int32_t lateFrames = 0;
  int32_t drawBufferIndex = 0;
  uint32_t frameStartTime = 0;
  uint32_t gpuFinishTime = 0;
  int32_t cpuLines = 0, gpuLines = 0;  // load meter, scan lines
};
CMDisplayPacing& GetDisplayPacing();

inline constexpr uint32_t kDisplayBufferSize = 0x88000;  // one 512 x 272 32-bit colour buffer
inline constexpr uint32_t kDepthBufferOffset = 0x110000;
inline constexpr uint32_t kFrameBufferWidth = 512;

// The frame buffer on screen, as the display reports it: after a movie frame
// is shown, until the next flip, a copy of that frame.
struct CMDisplayFrameBuf {
  const void* address;
  uint32_t bufferWidth;  // pixels
  uint32_t pixelFormat;  // 0 5-6-5, 1 5-5-5-1, 2 4-4-4-4, 3 8-8-8-8
};
CMDisplayFrameBuf GetDisplayFrameBuf();

// The movie players show their own frame buffers (512-pixel RGBA rows) instead
// of the engine's: each goes at once to the window and the frame dump, and to
// the hook below; address 0 shows black. The host pointer form serves buffers
// outside guest memory.
void SetDisplayFrameBuf(uint32_t guestAddress);
void ShowMovieFrame(const uint8_t* rgba512);
// Called with every movie frame shown (480 x 272 RGBA, rows packed); tests and
// the start-up's screenshots read it.
using CMMovieFrameHook = void (*)(const uint8_t* rgba);
void SetMovieFrameHook(CMMovieFrameHook hook);

// Where flipped frames go besides guest VRAM: the window, and PNG files
// "frame%05d.png" in a folder (empty: none).
struct CMDisplayOutput {
  bool window = false;
  std::string pngDir;
};
void SetDisplayOutput(const CMDisplayOutput& output);

// The process manager's screenshot hook, called after the frame's wait.
using CMScreenshotHook = void (*)();
void SetDisplayScreenshotHook(CMScreenshotHook hook);

// How the notice icon's picture is found in the texture registry: the slot
// index for a name, 0 when there is none.
using CMNoticePictureLookup = uint32_t (*)(const char* name);
void SetNoticePictureLookup(CMNoticePictureLookup lookup);
