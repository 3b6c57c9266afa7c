// What the tool's scene runners share (vosktool effect run, vosktool particle
// run): the seeded random state, the drawing context, white pictures, the
// usual camera and a frame drawn through the engine and saved as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vtg/VtgCamera.h"

struct VtgContext;
struct VtgTexture;

namespace scenerun {

inline const VtgCameraDesc kUsualCamera{5.0f,   65536.0f, -2.256f, 2.256f, -1.36f, 1.36f, 65535.0f,
                                        1.0f,   0.0f,     479.0f,  0.0f,   271.0f, 1808.0f, 1912.0f};

// A whole number in C notation.
bool ToLong(const std::string& s, long* out);
// "F1,F2,...": frames, none negative, at least one.
bool ParseFrameList(const std::string& text, std::vector<long>* out);

// The random state as a seed gives it; a negative seed leaves it as it is.
void SeedRandom(long seed);

// The drawing context in guest memory and the texture registry over it.
VtgContext* StartContext(const char* label);

// Uploads white texels of 2^lw x 2^lh to the texture, so draws find an image
// to sample; false (the texture left as it was) when there is no room.
bool UploadWhite(VtgTexture* tex, uint32_t lw, uint32_t lh, const char* label);

// Runs the context's finished frame through the engine over a dark grey
// background and saves it as a PNG at path, whole or not at all.
bool SaveFrame(VtgContext* ctx, const std::string& path, const char* label, std::string* err);

}  // namespace scenerun
