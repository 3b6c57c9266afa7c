// Render helpers: scene packets, the full-screen passes built as call lists
// with the graphics-utility layer, the clear colour and the file helpers.
#include "graphics/CMRenderHelper.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "graphics/CMDisplayMng.h"
#include "graphics/CMGimMemMngPsp.h"
#include "platform/Files.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeRegs.h"
#include "platform/ge/GeUtil.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Creates scene packets and hooks full-screen passes into them. Each pass writes its vertices into
// one static block of guest memory, records a command list there, and has the packet call that
// list or carry a copy. The graphics engine reads this data later, so it has to stay in place
// after the function returns. The capture pass shrinks the displayed picture into a scratch area
// of VRAM, which the filter and lens passes stretch back over the screen; these three do nothing
// without a packet or scratch lines. A clear-colour setter and plain file helpers complete the
// set.
struct SpriteVertex {
  int16_t u, v, x, y, z;
};
// The engine steps through vertices by the size their type implies, here five 16-bit values, so
// padding would shift every vertex after the first.
static_assert(sizeof(SpriteVertex) == 10);
struct ColourVertex {
  uint32_t colour;
  int16_t x, y, z, pad;
};
// Colour and position take 10 bytes; pad rounds that to 12 because the 32-bit colour needs 4-byte
// alignment.
static_assert(sizeof(ColourVertex) == 12);

constexpr uint32_t kSpriteTexVtype = 0x800102;  // through, s16 texture and position
constexpr uint32_t kSpriteColourVtype = 0x80011C;
constexpr uint32_t kLensVtype = 0x80099F;  // through, 8-bit index, f32 texture and position, 8888 colour
constexpr int kPrimTriangleStrip = 4, kPrimSprites = 6;

// The call lists and vertex data the graphics engine reads: guest memory,
// each reused by the next call of the same function.
struct Statics {
  uint32_t alphaFill[64];
  uint32_t capture[128];
  uint32_t filter[48];
  uint32_t lens[256];
  ColourVertex fillSprite[2];
  SpriteVertex replay[2];
  SpriteVertex strips[8];
  SpriteVertex filterSprite[2];
  CMLensVertex lensVertices[2][kLensGrid * kLensGrid];
  uint8_t stripIndices[32];
  uint8_t shades[kLensGrid * kLensGrid];
};

// Reserves and zeroes the block on the first call; later calls return the same one.
Statics& S() {
  static Statics* s = [] {
    void* p = guest::ReserveRam(sizeof(Statics), 64, "render helpers");
    return p ? new (p) Statics{} : nullptr;
  }();
  return *s;
}

CMRenderGlobals g_globals;

const void* Vram(uint32_t offset) { return guest::VramBase() + offset; }

// A list built now runs after this frame's flip (the display manager calls
// the frame list from its next BeginFrame), so the colour buffer it draws
// into is the one the draw-buffer index will name then, and the one on
// screen is the other.
uint32_t ExecDrawBuffer() { return static_cast<uint32_t>(GetDisplayPacing().drawBufferIndex ^ 1) * kDisplayBufferSize; }
// With index 0 the list draws at offset kDisplayBufferSize and finds the displayed picture at
// offset 0; with index 1 the two change places.
uint32_t ExecDisplayedBuffer() { return static_cast<uint32_t>(GetDisplayPacing().drawBufferIndex) * kDisplayBufferSize; }

// The draw buffer by raw commands: the utility layer's own buffer calls
// would make it believe the display had moved.
void SetDrawTarget(uint8_t psm, uint32_t offset, uint32_t width) {
  GeuSendCommand(ge::kPsm, psm);
  // A command word has 24 bits for its argument, hence the mask.
  GeuSendCommand(ge::kFbp, offset & 0xFFFFFF);
  GeuSendCommand(ge::kFbw, width);
}

void RestoreDefaultState() {
  // These centre the screen in the 4096-wide drawing space: 2048 - 480 / 2 = 1808 and 2048 - 272 /
  // 2 = 1912.
  GeuOffset(1808, 1912);
  GeuViewport(2048, 2048, 480, 272);
  GeuScissor(0, 0, 480, 272);
  SetDrawTarget(kGeuPsm8888, ExecDrawBuffer(), kFrameBufferWidth);
  GeuEnable(kGeuDepthTest);
  GeuDepthMask(false);
}

// Stores a call to the list, not its contents, so the list must stay unchanged until the engine
// has run it.
void CallFromPost(VtgPacket* packet, const uint32_t* list) {
  guest::GuestAddr start = VtgPacket__BeginPostSegment(packet);
  if (uint32_t* w = guest::FromGuest<uint32_t>(start)) VtgPacket__EndPostSegment(packet, VtgGe__Addr(VtgGe__Call(w, guest::ToGuest(list))));
}

void ScratchTexture(int32_t lines) {
  GeuTexMode(kGeuPsm5650, 0, 0, 0);
  // Texture heights have to be powers of two: 100 lines use 128, and 136 lines use 256.
  GeuTexImage(0, kScratchWidth, lines > 128 ? 256 : 128, kScratchWidth, Vram(kScratchVramOffset));
}

uint8_t ClampByte(float f) { return static_cast<uint8_t>(f < 0.0f ? 0.0f : (f > 255.0f ? 255.0f : f)); }

}  // namespace

CMRenderGlobals& GetRenderGlobals() { return g_globals; }
const CMLensVertex* GetLensVertices(int drawBufferIndex) { return S().lensVertices[drawBufferIndex & 1]; }
const uint8_t* GetLensShades() { return S().shades; }

VtgPacket* BeginScenePassLit(const VtgLightDesc* lights, VtgFog* fog, float depth) {
  if (!g_globals.context) return nullptr;
  // The light set is kept in the globals as well as passed on; a call without lights clears the
  // stored one.
  g_globals.lights = lights ? VtgLight__CreateSet(g_globals.context, lights) : nullptr;
  return BeginScenePass(g_globals.lights, fog, depth);
}

// Needs the context and camera to be in the globals already. Returns null without a context or
// when no packet can be created, and the draw functions here accept that null. Fog is set only if
// given, while lights are passed on even when null.
VtgPacket* BeginScenePass(VtgLightSet* lights, VtgFog* fog, float depth) {
  if (!g_globals.context) return nullptr;
  VtgPacket* packet = VtgPacket__Create(g_globals.context, depth);
  if (!packet) return nullptr;
  VtgPacket__SetLights(packet, lights);
  VtgPacket__SetCamera(packet, g_globals.camera);
  if (fog) VtgPacket__SetFog(packet, fog);
  return packet;
}

void DrawAlphaFill(VtgPacket* packet, uint16_t depth) {
  if (!packet) return;
  Statics& s = S();
  // Keeps the 16 bits as they are: a depth of 65535 is stored as -1.
  auto z = static_cast<int16_t>(depth);
  s.fillSprite[0] = {0xFF000000, 0, 0, z, 0};
  s.fillSprite[1] = {0xFF000000, 480, 272, z, 0};
  GeuStart(kGeuCall, s.alphaFill);
  GeuDepthFunc(1);
  GeuPixelMask(0x00FFFFFF);  // colour kept: only destination alpha is written
  GeuDisable(kGeuTexture2D);
  GeuDrawArray(kPrimSprites, kSpriteColourVtype, 2, nullptr, s.fillSprite);
  // The list runs as part of the packet, so the depth function and pixel mask are changed back
  // before it ends; a mask left in place would block colour in later drawing.
  GeuDepthFunc(7);
  GeuPixelMask(0);
  GeuFinish();
  // Hooked into the pre segment, whereas the scratch passes use the post segment.
  guest::GuestAddr start = VtgPacket__BeginPreSegment(packet);
  if (uint32_t* w = guest::FromGuest<uint32_t>(start)) VtgPacket__EndPreSegment(packet, VtgGe__Addr(VtgGe__Call(w, guest::ToGuest(s.alphaFill))));
}

void SetClearColour(const float rgba[4]) {
  // Red is the lowest byte. Alpha is scaled by 128 rather than 255, so {1, 0, 0, 1} gives
  // 0x800000FF. Excess bits are cut off, not clamped, so components should lie between 0 and 1.
  GeuClearColor((VtgGe__FloatToU32(rgba[0] * 255.0f) & 0xFF) | (VtgGe__FloatToU32(rgba[1] * 255.0f) & 0xFF) << 8 |
                (VtgGe__FloatToU32(rgba[2] * 255.0f) & 0xFF) << 16 | VtgGe__FloatToU32(rgba[3] * 128.0f) << 24);
}

void DrawScratchCapture(VtgPacket* packet, uint8_t alpha, int variant, uint8_t grey) {
  int32_t lines = CMGimMemMngPsp::GetScratchLines();
  if (!packet || lines <= 0) return;
  Statics& s = S();
  auto L = static_cast<int16_t>(lines);
  GeuStart(kGeuCall, s.capture);
  GeuOffset(0, 0);
  GeuTexScale(1.0f, 1.0f);
  GeuTexOffset(0.0f, 0.0f);
  // The replay blends the previous capture over the frame, so it has to be recorded before the
  // strips below overwrite the scratch area. An alpha of 0 skips it and just captures.
  if (alpha != 0) {
    // Pairs of corners: variant 0 crops 6 texels per side and so enlarges, 1 draws into a
    // rectangle 6 pixels smaller on each side, 2 fits the screen exactly, and 3 is shifted
    // slightly up and to the left. Any other number counts as 2.
    static const SpriteVertex kReplay[4][2] = {{{6, 6, 0, 0, 0}, {250, -6, 480, 272, 0}},
                                               {{0, 0, 6, 6, 0}, {256, 0, 474, 266, 0}},
                                               {{0, 0, 0, 0, 0}, {256, 0, 480, 272, 0}},
                                               {{0, 0, 0, -2, 0}, {256, 0, 478, 272, 0}}};
    int vi = variant < 0 || variant > 3 ? 2 : variant;
    s.replay[0] = kReplay[vi][0];
    s.replay[1] = kReplay[vi][1];
    s.replay[1].v = static_cast<int16_t>(L + kReplay[vi][1].v);  // lines, or lines - 6 for the zoom in
    GeuDisable(kGeuDepthTest);
    GeuEnable(kGeuBlend);
    GeuBlendFunc(0, 2, 3, 0, 0);
    GeuTexFunc(0, 0);  // modulate, RGB
    // Alpha sits in the top byte and grey in the other three: alpha 64 with grey 128 gives
    // 0x40808080.
    GeuColor(static_cast<uint32_t>(alpha) << 24 | grey << 16 | grey << 8 | grey);
    ScratchTexture(256);
    GeuEnable(kGeuTexture2D);
    GeuDrawArray(kPrimSprites, kSpriteTexVtype, 2, nullptr, s.replay);
    GeuEnable(kGeuDepthTest);
  }
  // Four strips side by side squeeze 480 pixels into 256, 120 into 64 each. Strip 1 reads columns
  // 120 to 240 and writes 64 to 128, while the 272 rows shrink to the scratch line count.
  for (int i = 0; i < 4; ++i) {
    s.strips[2 * i] = {static_cast<int16_t>(120 * i), 0, static_cast<int16_t>(64 * i), 0, 0};
    s.strips[2 * i + 1] = {static_cast<int16_t>(120 * (i + 1)), 272, static_cast<int16_t>(64 * (i + 1)), L, 0};
  }
  GeuDisable(kGeuDepthTest);
  GeuDisable(kGeuBlend);
  GeuDepthMask(true);
  GeuTexMode(kGeuPsm8888, 0, 0, 0);
  GeuTexImage(0, 512, 512, 512, Vram(ExecDisplayedBuffer()));
  GeuTexFunc(3, 1);  // replace
  GeuColor(0xFFFFFFFF);
  GeuEnable(kGeuTexture2D);
  SetDrawTarget(kGeuPsm5650, kScratchVramOffset, kScratchWidth);
  // Viewport and scissor shrink with the target, which keeps the drawing inside the scratch lines.
  GeuViewport(0, 0, kScratchWidth, lines);
  GeuScissor(0, 0, kScratchWidth, lines);
  GeuDrawArray(kPrimSprites, kSpriteTexVtype, 8, nullptr, s.strips);
  // Recorded in the same list, since otherwise everything drawn after it would still go to the
  // scratch area.
  RestoreDefaultState();
  // Blending was switched off for the copy, and RestoreDefaultState does not turn it back on.
  GeuEnable(kGeuBlend);
  GeuFinish();
  CallFromPost(packet, s.capture);
}

void DrawScratchFilter(VtgPacket* packet, const float rgba[4]) {
  int32_t lines = CMGimMemMngPsp::GetScratchLines();
  if (!packet || lines <= 0) return;
  Statics& s = S();
  s.filterSprite[0] = {0, 0, 0, 0, 0};
  s.filterSprite[1] = {256, static_cast<int16_t>(lines), 480, 272, 0};
  GeuStart(kGeuCall, s.filter);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);
  GeuTexWrap(1, 1);  // clamp
  GeuTexFunc(0, 1);
  // Fractions are dropped after clamping: {1, 0.5, 0, 0.25} becomes 0x3F007FFF, with red lowest.
  GeuColor(static_cast<uint32_t>(ClampByte(rgba[3] * 255.0f)) << 24 | ClampByte(rgba[2] * 255.0f) << 16 |
           ClampByte(rgba[1] * 255.0f) << 8 | ClampByte(rgba[0] * 255.0f));
  GeuDisable(kGeuDepthTest);
  ScratchTexture(lines);
  GeuEnable(kGeuTexture2D);
  GeuDrawArray(kPrimSprites, kSpriteTexVtype, 2, nullptr, s.filterSprite);
  GeuOffset(1808, 1912);
  GeuEnable(kGeuDepthTest);
  GeuFinish();
  CallFromPost(packet, s.filter);
}

// Draws a lens of size W by H around (cx, cy). The first pass over the grid derives a strength for
// each point from its distance to the centre; the second places the vertices, pulls their texture
// coordinates towards the centre and colours them.
void DrawScreenEffect(VtgPacket* packet, uint8_t alpha, uint8_t mode, float cx, float cy, float W, float H) {
  int32_t lines = CMGimMemMngPsp::GetScratchLines();
  if (!packet || lines <= 0) return;
  Statics& s = S();
  const float L = static_cast<float>(lines);
  for (int i = 0; i < 16; ++i) {
    // Alternates between a row and the one below it: 0, 16, 1, 17 and so on, as a triangle strip
    // needs.
    s.stripIndices[2 * i] = static_cast<uint8_t>(i);
    s.stripIndices[2 * i + 1] = static_cast<uint8_t>(i + 16);
  }
  float pull[kLensGrid * kLensGrid];
  for (int j = 0; j < kLensGrid; ++j) {
    for (int i = 0; i < kLensGrid; ++i) {
      int n = 16 * j + i;
      float dx = (static_cast<float>(i) + 0.5f) * W / 16.0f - W / 2.0f;
      float dy = (static_cast<float>(j) + 0.5f) * H / 16.0f - H / 2.0f;
      float d = std::sqrt(dx * dx + dy * dy);
      // Strength falls with distance and is held between 0 and 100. For W = 160 and d = 50 it is
      // 147.2 - 100 = 47.2, giving a shade of 120 and a pull of about 33; from d = 73.6 outwards
      // it is 0.
      float w = 0.92f * W - 2.0f * d;
      w = w < 0.0f ? 0.0f : (w > 100.0f ? 100.0f : w);
      int a = static_cast<int>(2.55f * w);
      s.shades[n] = static_cast<uint8_t>(a < 0 ? 0 : (a > 255 ? 255 : a));
      pull[n] = 0.7f * w;
      // Both arrays get the transparent colour at points of zero shade, because the colouring loop
      // below skips those.
      for (auto& array : s.lensVertices) {
        array[n].z = 0.0f;
        if (s.shades[n] == 0) array[n].colour = 0x00FFFFFF;
      }
    }
  }
  // The vertex array alternates with the draw buffer, so building one frame's lens leaves the
  // other's vertices alone.
  CMLensVertex* v = s.lensVertices[GetDisplayPacing().drawBufferIndex & 1];
  for (int j = 0; j < kLensGrid; ++j) {
    for (int i = 0; i < kLensGrid; ++i) {
      int n = 16 * j + i;
      float x = cx - W / 2.0f + static_cast<float>(i) * W / 16.0f;
      float y = cy - H / 2.0f + static_cast<float>(j) * H / 16.0f;
      x = x < 0.0f ? 0.0f : (x > 480.0f ? 480.0f : x);
      y = y < 0.0f ? 0.0f : (y > 272.0f ? 272.0f : y);
      float k = pull[n];
      // Mixes k percent of the centre with the rest of the point's own position, then scales from
      // 480 pixels to 256 texels. For x = 300, cx = 240 and k = 70 the mix is 258 and u is 137.6.
      // The line below does the same vertically.
      float u = (x * (100.0f - k) + cx * k) * 256.0f * 0.01f / 480.0f;
      float t = (y * (100.0f - k) + cy * k) * L * 0.01f / 272.0f;
      v[n].x = x;
      v[n].y = y;
      v[n].u = u < 0.0f ? 0.0f : (u > 480.0f ? 480.0f : u);
      v[n].v = t < 0.0f ? 0.0f : (t > 272.0f ? 272.0f : t);
      uint32_t A = s.shades[n];
      if (A == 0) continue;
      uint32_t top = static_cast<uint32_t>(alpha) << 24;
      // Mode 0 leaves the picture's colours alone, mode 1 removes red towards the centre, and mode
      // 2 darkens towards the centre. The opacity is the same for all three.
      if (mode == 0) {
        v[n].colour = top | 0xFFFFFF;
      } else if (mode == 1) {
        v[n].colour = top | 0xFFFF00 | (255 - A);
      } else if (mode == 2) {
        uint32_t c = 255 - A;
        v[n].colour = top | c << 16 | c << 8 | c;
      }
    }
  }
  // The list is copied into the packet, so it must hold no address of its
  // own: the vertices and indices stay in the static arrays.
  GeuStart(kGeuCall, s.lens);
  GeuTexScale(1.0f, 1.0f);
  GeuTexOffset(0.0f, 0.0f);
  GeuEnable(kGeuBlend);
  GeuBlendFunc(0, 2, 3, 0, 0);
  GeuTexFunc(0, 0);
  GeuTexWrap(0, 0);  // repeat
  GeuDisable(kGeuDepthTest);
  GeuEnable(kGeuTexture2D);
  GeuTexMode(kGeuPsm5650, 0, 0, 0);
  GeuTexImage(0, kScratchWidth, lines, kScratchWidth, Vram(kScratchVramOffset));
  // One strip joins two neighbouring rows, so there is one strip fewer than rows. Moving the
  // vertex base by 16 lets every strip share the same indices.
  for (int r = 0; r < kLensGrid - 1; ++r)
    GeuDrawArray(kPrimTriangleStrip, kLensVtype, 32, s.stripIndices, v + 16 * r);
  GeuEnable(kGeuDepthTest);
  uint32_t bytes = GeuFinish() - 4;  // without the closing RET
  guest::GuestAddr start = VtgPacket__BeginPostSegmentInline(packet);
  if (auto* w = guest::FromGuest<uint32_t>(start, bytes / 4)) {
    // Without the RET, execution runs on from the copy into whatever the packet holds next.
    std::memcpy(w, s.lens, bytes & ~3u);
    VtgPacket__EndPostSegmentInline(packet, start + (bytes & ~3u));
  }
}

// Returns a buffer the caller must free with delete[]. Null with a size of 0 covers every failure,
// including an empty file.
uint8_t* LoadFileRaw(const char* path, uint32_t* size) {
  if (size) *size = 0;
  int fd = hostfs::Open(path, hostfs::kOpenRead, 0777);
  if (fd < 0) return nullptr;
  int64_t end = hostfs::Lseek(fd, 0, hostfs::kSeekEnd);
  hostfs::Lseek(fd, 0, hostfs::kSeekSet);
  // The upper limit keeps the byte count within the int that the read result is compared as.
  if (end <= 0 || end > 0x7FFFFFFF) {
    hostfs::Close(fd);
    return nullptr;
  }
  auto bytes = static_cast<uint32_t>(end);
  auto* data = new (std::nothrow) uint8_t[bytes];
  if (!data) {
    hostfs::Close(fd);
    std::printf("malloc() failed.\n");
    return nullptr;
  }
  // A short read counts as a failure, so no partly filled buffer is returned.
  if (hostfs::Read(fd, data, bytes) != static_cast<int>(bytes)) {
    delete[] data;
    data = nullptr;
    bytes = 0;
  }
  hostfs::Close(fd);
  if (size) *size = bytes;
  return data;
}

// The descriptor returned here is for WriteFile and has to end in CloseFile; all three pass the
// host layer's result on unchanged, so callers check it themselves.
int OpenFileForWrite(const char* path) { return hostfs::Open(path, hostfs::kOpenWrite | hostfs::kOpenCreate, 0); }
int WriteFile(int fd, const void* data, uint32_t size) { return hostfs::Write(fd, data, size); }
int CloseFile(int fd) { return hostfs::Close(fd); }
