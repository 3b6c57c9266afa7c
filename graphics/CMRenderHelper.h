// Render helpers on top of the 3D library: the field's lit scene packets,
// full-screen passes (alpha fill, screen capture with afterimage, tinted and
// lens replays of the VRAM scratch area), the clear colour and development
// file helpers.
#pragma once

#include <cstdint>

struct VtgContext;
struct VtgPacket;
struct VtgCamera;
struct VtgLightSet;
struct VtgLightDesc;
struct VtgFog;

// The program-wide values the helpers draw with: the game's render context,
// and the field's current camera and light set (kept by the field's drawing).
struct CMRenderGlobals {
  VtgContext* context = nullptr;
  VtgCamera* camera = nullptr;
  VtgLightSet* lights = nullptr;
};
CMRenderGlobals& GetRenderGlobals();

inline constexpr uint32_t kScratchVramOffset = 0x154000;
inline constexpr uint32_t kScratchWidth = 256;

// fog: the packet's fog record, or null for none.
VtgPacket* BeginScenePassLit(const VtgLightDesc* lights, VtgFog* fog, float depth);
VtgPacket* BeginScenePass(VtgLightSet* lights, VtgFog* fog, float depth);
void DrawAlphaFill(VtgPacket* packet, uint16_t depth);
void SetClearColour(const float rgba[4]);
// A faded copy of the scratch picture laid over the frame (alpha 0: none),
// then the picture on screen copied into the scratch area at a quarter width.
void DrawScratchCapture(VtgPacket* packet, uint8_t alpha, int variant, uint8_t grey);
void DrawScratchFilter(VtgPacket* packet, const float rgba[4]);
// A lens of width x height around the centre pulling the picture inward;
// mode 0 white, 1 red reduced, 2 darker toward the centre, others keep colour.
void DrawScreenEffect(VtgPacket* packet, uint8_t alpha, uint8_t mode, float centreX, float centreY, float width,
                      float height);

// The names some callers use.
inline void SetGuClearColour(const float rgba[4]) { SetClearColour(rgba); }
inline void DrawAfterImage(VtgPacket* packet, uint8_t alpha, int variant, uint8_t grey) {
  DrawScratchCapture(packet, alpha, variant, grey);
}

// The lens grid as the last DrawScreenEffect left it (tests, the effects).
struct CMLensVertex {
  float u, v;
  uint32_t colour;
  float x, y, z;
};
static_assert(sizeof(CMLensVertex) == 24);
inline constexpr int kLensGrid = 16;
const CMLensVertex* GetLensVertices(int drawBufferIndex);
const uint8_t* GetLensShades();  // A[n] of the last call

// Development file helpers (no caller in the game). LoadFileRaw returns a
// new[] block and its size, null when the file does not open or is empty.
uint8_t* LoadFileRaw(const char* path, uint32_t* size);
int OpenFileForWrite(const char* path);
int WriteFile(int fd, const void* data, uint32_t size);
int CloseFile(int fd);
