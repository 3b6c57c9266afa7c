// The display manager: graphics-engine set-up, the frame's opening list, the
// 30 Hz pacing with its late-frame allowance, the notice icon and the power
// tick; flipped frames go on to the window and the PNG folder.
#include "graphics/CMDisplayMng.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/CMHeapMng.h"
#include "core/CMSystemConfig.h"
#include "core/WaitVblank.h"
#include "graphics/CMTexRegistry.h"
#include "graphics/UiPartTables.h"
#include "platform/GuestMemory.h"
#include "platform/Power.h"
#include "platform/Time.h"
#include "platform/Window.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeUtil.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgPrim.h"
#include "vtg/VtgRenderQueue.h"

namespace {

// Runs the frame cycle over a single immediate list. Init sets the engine state and resets the
// pacing; BeginFrame then clears the buffer and calls the context's frame list, and EndFrame
// waits, swaps the buffers and passes the picture on. Memory handed to FreeAfterFrameList is held
// until BeginFrame has run the list that may read it. Movie frames bypass this cycle: they are
// copied to a static buffer that counts as the displayed one until EndFrame clears the flag.
constexpr uint32_t kImmediateListBytes = 4096;
// Consecutive late frames that may skip the vblank wait; the next one waits and restarts the
// count.
constexpr int kMaxLateFrames = 11;
constexpr uint32_t kUiPartNotice = 29;

CMDisplayMng* g_display = nullptr;
CMDisplayPacing g_pacing;
CMDisplayOutput g_output;
CMScreenshotHook g_screenshotHook = nullptr;
uint32_t g_flips = 0;

// The registry's slot of a picture; 0 (no picture) when it is not there.
uint32_t RegistryPicture(const char* name) {
  CMTextureMng* registry = CMTextureMng::Get();
  if (!registry) return 0;
  uint32_t index = registry->GetIndex(name);
  // An index at or past the count means the name was not found.
  return index < registry->GetCount() ? index : 0;
}
CMNoticePictureLookup g_lookup = RegistryPicture;

// The immediate display list lives in guest memory for the engine to read;
// carved once, like the static buffer it stands for.
void* ImmediateList() {
  static void* list = guest::ReserveRam(kImmediateListBytes, 64, "display list");
  return list;
}

// Red is the lowest byte, and alpha is scaled to 128, not 255. (1, 0.5, 0, 1) gives 255, 127, 0
// and 128, packed as 0x80007FFF. Inputs must stay within 0..1, since a larger value would spill
// into the next channel.
uint32_t PackClearColour(float r, float g, float b, float a) {
  return static_cast<uint32_t>(r * 255.0f) | static_cast<uint32_t>(g * 255.0f) << 8 |
         static_cast<uint32_t>(b * 255.0f) << 16 | static_cast<uint32_t>(a * 128.0f) << 24;
}

// One 60 Hz field of 16667 microseconds counts as 272 lines, so 8000 microseconds give 130. The
// product is widened because it would pass 32 bits after about 15.8 seconds.
int32_t MicrosToLines(uint32_t us) { return static_cast<int32_t>((static_cast<uint64_t>(us) * 272) / 16667); }

// The one GE finish callback: only a time is stored.
void OnGpuFinish() { g_pacing.gpuFinishTime = hosttime::GetSystemTimeLow(); }

CMMovieFrameHook g_movieHook = nullptr;

// The movie frame on screen, 512-pixel rows, until the next flip shows the
// engine's buffer again: screenshots and frame hashes read what is shown.
// Static, not from the game heap: a block left there between movies would
// split the space the next movie's buffers need.
std::mutex g_movieLock;
uint8_t g_movieFrame[kDisplayBufferSize];
bool g_movieShown = false;

void OutputFrame(const ge::Image& frame) {
  // Engine and movie frames share this counter. It rises before use, so the first file after Init
  // is frame00001.png.
  ++g_flips;
  if (g_output.window) hostwindow::Present(frame.rgba.data());
  if (!g_output.pngDir.empty()) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame%05u.png", g_flips);
    std::string error;
    if (!ge::WritePng(g_output.pngDir + name, frame, &error)) {
      // Once: the next frames would fail the same way.
      std::fprintf(stderr, "vosk: %s; no more frames are dumped\n", error.c_str());
      g_output.pngDir.clear();
    }
  }
}

void ShowFlippedFrame() {
  // Skips fetching the display frame when neither output would take it.
  if (!g_output.window && g_output.pngDir.empty()) return;
  ge::Image frame;
  if (GeuGetDisplayFrame(frame)) OutputFrame(frame);
}

}  // namespace

void SetMovieFrameHook(CMMovieFrameHook hook) { g_movieHook = hook; }

void ShowMovieFrame(const uint8_t* rgba512) {
  {
    // The lock covers just the copy and the flag. It is released before the hook runs, so a hook
    // may call GetDisplayFrameBuf without deadlocking.
    std::lock_guard<std::mutex> g(g_movieLock);
    if (rgba512) {
      std::memcpy(g_movieFrame, rgba512, kDisplayBufferSize);
    } else {
      for (size_t i = 0; i < kDisplayBufferSize; i += 4) {
        const uint8_t black[4] = {0, 0, 0, 255};
        std::memcpy(&g_movieFrame[i], black, 4);
      }
    }
    g_movieShown = true;
  }
  if (!g_output.window && g_output.pngDir.empty() && !g_movieHook) return;
  ge::Image frame;
  frame.width = 480;
  frame.height = 272;
  frame.rgba.assign(size_t(480) * 272 * 4, 0);
  for (uint32_t y = 0; y < 272 && rgba512; ++y) {
    // Drops the last 32 pixels of each 512-pixel row to pack it to 480.
    std::memcpy(&frame.rgba[y * 480 * 4], rgba512 + size_t(y) * kFrameBufferWidth * 4, 480 * 4);
  }
  if (!rgba512) {
    // The image was filled with zeros, so opaque black needs just the alpha bytes set.
    for (size_t i = 3; i < frame.rgba.size(); i += 4) frame.rgba[i] = 255;
  }
  if (g_movieHook) g_movieHook(frame.rgba.data());
  if (g_output.window || !g_output.pngDir.empty()) OutputFrame(frame);
}

void SetDisplayFrameBuf(uint32_t guestAddress) {
  const auto* p =
      static_cast<const uint8_t*>(guestAddress ? guest::FromGuestRaw(guestAddress, kDisplayBufferSize) : nullptr);
  ShowMovieFrame(p);
}

CMDisplayPacing& GetDisplayPacing() { return g_pacing; }
void SetDisplayOutput(const CMDisplayOutput& output) { g_output = output; }
void SetDisplayScreenshotHook(CMScreenshotHook hook) { g_screenshotHook = hook; }
// Null restores the registry lookup, so g_lookup can be called without a test.
void SetNoticePictureLookup(CMNoticePictureLookup lookup) { g_lookup = lookup ? lookup : RegistryPicture; }

CMDisplayFrameBuf GetDisplayFrameBuf() {
  {
    std::lock_guard<std::mutex> g(g_movieLock);
    if (g_movieShown) return {g_movieFrame, kFrameBufferWidth, kGeuPsm8888};
  }
  return {guest::VramBase() + GeuDisplayBufferOffset(), kFrameBufferWidth, kGeuPsm8888};
}

namespace {
std::vector<void*> g_afterList;
bool g_framesRunning = false;

void FreeListed() {
  for (void* p : g_afterList) GetHeapMng()->Free(p);
  g_afterList.clear();
}
}  // namespace

void FreeAfterFrameList(void* memory) {
  if (!memory) return;
  // Once frames run, a list already built may still point at the memory, so the free waits for the
  // next BeginFrame.
  if (g_framesRunning)
    g_afterList.push_back(memory);
  else
    GetHeapMng()->Free(memory);
}

void CreateDisplayMng() {
  if (!g_display) g_display = new CMDisplayMngPsp;
}
CMDisplayMng* GetDisplayMng() { return g_display; }
void DestroyDisplayMng() {
  // Pending blocks go first. Clearing the flag then makes later calls to FreeAfterFrameList free
  // at once, as no BeginFrame would empty the list. Deleting the manager shuts the engine down
  // through its destructor.
  FreeListed();
  g_framesRunning = false;
  delete g_display;
  g_display = nullptr;
}

CMDisplayMngPsp::CMDisplayMngPsp() {
  InitViewSettings();
  VtgMath__MtxIdentity(&viewMatrix);
}

CMDisplayMngPsp::~CMDisplayMngPsp() { GeuTerm(); }

void CMDisplayMngPsp::InitViewSettings() {
  viewSettings = {20.0f, 20000.0f, -19.2f, 19.2f, -10.88f, 10.88f, 65500.0f, 0.0f,
                  0.0f,  479.0f,   0.0f,   271.0f, 1808.0f, 1912.0f};
}

void CMDisplayMngPsp::Init(float r, float g, float b, float a) {
  GeuInit();
  GeuStart(kGeuDirect, ImmediateList());
  // Drawing starts at offset 0 and display at the second buffer, which matches a drawBufferIndex
  // of 0 after the pacing reset below.
  GeuDrawBuffer(kGeuPsm8888, 0, kFrameBufferWidth);
  GeuDispBuffer(480, 272, kDisplayBufferSize, kFrameBufferWidth);
  GeuDepthBuffer(kDepthBufferOffset, kFrameBufferWidth);
  GeuDisable(kGeuDither);
  // 1808 is 2048 - 240 and 1912 is 2048 - 136, so the middle of the 480 x 272 screen sits at 2048,
  // 2048. viewSettings ends with the same pair, and the two must agree.
  GeuOffset(1808, 1912);
  GeuScissor(0, 0, 480, 272);
  GeuEnable(kGeuScissorTest);
  GeuEnable(kGeuLighting);
  GeuEnable(kGeuBlend);
  GeuEnable(kGeuClipPlanes);
  GeuBlendFunc(0, 2, 3, 0, 0);  // add, source alpha, one minus source alpha
  // Larger depth values win, which is why depth is cleared to 0 below.
  GeuDepthFunc(7);              // greater or equal
  GeuEnable(kGeuDepthTest);
  GeuTexLevelMode(2, -8.0f);  // by slope
  GeuTexSlope(1.6f);
  GeuTexFilter(1, 1);  // linear
  GeuFrontFace(kGeuCw);
  GeuEnable(kGeuCullFace);
  GeuShadeModel(kGeuSmooth);
  GeuClearColor(PackClearColour(r, g, b, a));
  GeuClearDepth(0);
  GeuClearStencil(0);
  GeuFinish();
  GeuSync();
  OnGpuFinish();
  GeuDisplay(true);
  g_pacing = CMDisplayPacing{};
  g_flips = 0;
}

void CMDisplayMngPsp::BeginFrame(VtgContext* context) {
  GeuStart(kGeuDirect, ImmediateList());
  GeuScissor(0, 0, 480, 272);
  GeuClear(kGeuClearColor | kGeuClearDepth | kGeuClearStencil);
  GeuEnable(kGeuAlphaTest);
  if (context) {
    // Before the first frame has been built there is no list to call.
    if (guest::GuestAddr list = VtgContext__GetFrameList(context)) GeuCallList(guest::FromGuest<uint32_t>(list));
  }
  GeuFinish();
  OnGpuFinish();
  // Must follow GeuFinish: the frame list called above may read these blocks.
  FreeListed();
  g_framesRunning = true;
}

uint32_t CMDisplayMngPsp::SyncGpu() {
  GeuSync();
  return hosttime::GetHcount();
}

void CMDisplayMngPsp::EndFrame() {
  CMDisplayPacing& p = g_pacing;
  uint32_t cpuEnd = hosttime::GetSystemTimeLow();
  GeuSync();
  int32_t vc = static_cast<int32_t>(hosttime::GetVcount());
  // Two or more vblanks since the last flip mean the frame is late, so it flips without waiting.
  // With the last flip at 100, a frame ready at 101 waits here until 102. One ready at 100 waits
  // here until 101, then once more below, and also flips at 102.
  if (vc - p.lastFlip >= 2 && p.lateFrames < kMaxLateFrames) {
    ++p.lateFrames;
  } else {
    WaitVblank();
    p.lateFrames = 0;
  }
  if (g_screenshotHook) g_screenshotHook();
  // Before the first flip there is nothing to measure from. lastFrameVblanks keeps its initial 1,
  // so the first frame takes the extra wait below.
  if (p.lastFlip >= 0) {
    p.lastFrameVblanks = static_cast<int32_t>(hosttime::GetVcount()) - p.lastFlip;
    // Unsigned subtraction stays correct when the low 32 bits of the clock wrap between the two
    // readings.
    p.cpuLines = MicrosToLines(cpuEnd - p.frameStartTime);
    p.gpuLines = MicrosToLines(p.gpuFinishTime - p.frameStartTime);
  }
  if (p.lastFrameVblanks < 2) WaitVblank();
  // Read after the last wait, so the next frame's load figures leave out the time spent waiting
  // here.
  p.frameStartTime = hosttime::GetSystemTimeLow();
  p.lastFlip = static_cast<int32_t>(hosttime::GetVcount());
  p.drawBufferIndex ^= 1;
  {
    std::lock_guard<std::mutex> g(g_movieLock);
    // Cleared before the swap so that GetDisplayFrameBuf reports the engine's buffer again.
    g_movieShown = false;
  }
  GeuSwapBuffers();
  ShowFlippedFrame();
  if (powerTickRequest_) {
    // Several requests within one frame collapse into a single tick.
    powerTickRequest_ = 0;
    power::Tick();
  }
}

int CMDisplayMngPsp::RequestPowerTick() {
  powerTickRequest_ = 1;
  return 1;
}

// Nothing in the game calls the load meter; the bars are kept as numbers.
void CMDisplayMngPsp::DrawLoadMeter(VtgContext*) {
  VtgDebug__Printf("cpu %d gpu %d lines\n", g_pacing.cpuLines, g_pacing.gpuLines);
}

void CMDisplayMngPsp::StartNoticeIcon() {
  noticeAlpha_ = 255;
  noticeBlinks_ = 16;
}

void CMDisplayMngPsp::StopNoticeIcon() {
  // Leaves one blink so the current fade runs out instead of cutting off. A stopped icon stays at
  // 0; setting 1 there would start it again.
  if (noticeBlinks_ != 0) noticeBlinks_ = 1;
}

void CMDisplayMngPsp::SetupNoticeIcon(int enable) {
  static const char* const kNames[9] = {"Menu001",     "Menu001_usa", "Menu001_chi", "Menu001_kor", "Menu001_bri",
                                        "Menu001_fra", "Menu001_ger", "Menu001_ita", "Menu001_spa"};
  if (!enable) {
    noticePicture_ = 0;
    return;
  }
  int language = GetSystemConfig()->GetLanguage();
  if (language < 0 || language > 8) language = 0;
  uint32_t picture = g_lookup(kNames[language]);
  // A failed lookup leaves the earlier picture, sprite and blink count as they were.
  if (picture == 0) return;
  noticePicture_ = picture;
  noticeBlinks_ = 256;

  size_t count = 0;
  const CMUiPartRecord* parts = GetUiPartTableSet1(&count);
  CMUiPartRecord part{};
  // Without the record the part stays zeroed and the sprite has no area.
  if (parts && count > kUiPartNotice) part = parts[kUiPartNotice];
  float w = part.right - part.left, h = part.bottom - part.top;
  // The corner is placed once per run.
  static const int16_t x = static_cast<int16_t>(480.0f - w - 8.0f);
  static const int16_t y = static_cast<int16_t>(272.0f - h - 8.0f);
  auto i = [](float f) { return static_cast<int16_t>(f); };
  // For a 32 x 32 part x is 440, so the sprite spans 441 to 473 and leaves 7 pixels to the right
  // edge.
  noticeSprite_ = {static_cast<int16_t>(x + 1), static_cast<int16_t>(y + 1), static_cast<int16_t>(x + 1 + i(w)),
                   static_cast<int16_t>(y + 1 + i(h)), i(part.left), i(part.top), i(part.right), i(part.bottom),
                   0xFFFFFF};
  noticeAlpha_ = 255;
}

void CMDisplayMngPsp::DrawNoticeIcon(VtgContext* context) {
  if (noticeBlinks_ == 0 || noticePicture_ == 0) return;
  noticeAlphaFactor_ = static_cast<float>(noticeAlpha_) / 255.0f;
  if (VtgPacket* packet = context ? VtgPacket__Create(context, 0.0f) : nullptr) {
    VtgStateDesc desc{};
    desc.orderKey = 1.0f;
    desc.slotIds = &noticePicture_;
    desc.count = 1;
    VtgPacket__SetState(packet, VtgPacket__GetStateBlock(packet, &desc));
    guest::GuestAddr start = VtgPacket__BeginSortedSegment(packet, 0.0f);
    if (uint32_t* w = guest::FromGuest<uint32_t>(start)) {
      const CMNoticeSprite& s = noticeSprite_;
      VtgVector a{float(s.x0), float(s.y0), 0, 1}, b{float(s.x1), float(s.y1), 0, 1};
      VtgVector uva{float(s.u0), float(s.v0), 0, 0}, uvb{float(s.u1), float(s.v1), 0, 0};
      VtgColor white{1.0f, 1.0f, 1.0f, noticeAlphaFactor_};
      w = VtgPrim__DrawTexturedRect(w, &a, &b, &uva, &uvb, &white);
      VtgPacket__EndSortedSegment(packet, VtgGe__Addr(w));
    }
  }
  // The fade advances even when no packet was available. From 255 in steps of 8 it reaches 7 after
  // 31 calls and -1 after 32, so a blink lasts 32 calls. The 16 blinks of StartNoticeIcon take 512
  // calls, about 17 seconds at 30 frames per second.
  noticeAlpha_ = static_cast<int16_t>(noticeAlpha_ - 8);
  if (noticeAlpha_ < 1) {
    noticeAlpha_ = 255;
    --noticeBlinks_;
  }
}
