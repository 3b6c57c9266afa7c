/*
 * Gives scene runners their common start and finish: reading options, seeding, opening a drawing
 * context, and turning a finished frame into a PNG. StartContext has to come before RegisterWhite,
 * which takes its slot from the registry created there. SaveFrame draws in emulated video memory
 * with a fixed layout, which its clearing, set-up commands and read-back must all agree on.
 */
#include "tools/cmd/SceneRun.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>

#include "core/Random.h"
#include "core/RandomSeed.h"
#include "graphics/CMTexRegistry.h"
#include "platform/AtomicFile.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "tools/writers/TexelCommands.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"

namespace scenerun {

// Base 0 takes the notation from the prefix: "0x10" is 16 and "010" is 8. The result is written
// even when the answer is false, and an overflowing number arrives clamped, so range checks are
// left to the callers.
bool ToLong(const std::string& s, long* out) {
  char* end = nullptr;
  *out = std::strtol(s.c_str(), &end, 0);
  return !s.empty() && end && *end == 0;
}

// Adds to the list instead of replacing it, and frames before a bad item stay in it: "5,x" fails
// with 5 already added.
bool ParseFrameList(const std::string& text, std::vector<long>* out) {
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, ',')) {
    long f = 0;
    if (!ToLong(item, &f) || f < 0) return false;
    out->push_back(f);
  }
  return !out->empty();
}

// Leaves *i on the last value it took, so the caller's own loop step moves on to the next option.
bool RunOptions::Read(const std::vector<std::string>& args, size_t* i) {
  const std::string& a = args[*i];
  const bool one = *i + 1 < args.size();
  if (a == "--frames" && one && ToLong(args[*i + 1], &frames) && frames >= 0 && frames <= 1000000) {
    *i += 1;
  } else if (a == "--seed" && one && ToLong(args[*i + 1], &seed)) {
    *i += 1;
  } else if (a == "--png-at" && *i + 2 < args.size() && ParseFrameList(args[*i + 1], &pngAt)) {
    // There is one directory for the whole list: if --png-at is repeated the frames add up, but
    // the last DIR serves them all.
    pngDir = args[*i + 2];
    *i += 2;
  } else {
    return false;
  }
  return true;
}

std::vector<std::string> RunOptions::PicturesAt(long frame) const {
  std::vector<std::string> out;
  for (long f : pngAt)
    if (f == frame) out.push_back(pngDir + "/frame-" + std::to_string(f) + ".png");
  return out;
}

void SeedRandom(long seed) {
  // Only the low 32 bits count, so where long has 64 bits the seed 4294967296 gives the same state
  // as 0.
  if (seed >= 0) RestoreRandomState(RandomStateFromSeed(uint32_t(seed)));
}

VtgContext* StartContext(const char* label) {
  auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, label));
  VtgGe__ResetState();
  VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
  CMTextureMng::Create(ctx);
  return ctx;
}

bool UploadWhite(VtgTexture* tex, uint32_t lw, uint32_t lh, const char* label) {
  // Four bytes a texel: for 16 x 16, lw and lh are 4, and 4 << 8 is 1024 bytes.
  auto* texels = static_cast<uint8_t*>(guest::ReserveRam(4u << (lw + lh), 16, label));
  if (!texels) return false;
  std::memset(texels, 0xFF, 4u << (lw + lh));
  writers::SetTexelCommands(tex, guest::ToGuest(texels), lw, lh);
  return true;
}

bool RegisterWhite(const char* name, uint16_t w, uint16_t h, const char* textureLabel, const char* texelLabel) {
  auto* tex = static_cast<VtgTexture*>(guest::ReserveRam(sizeof(VtgTexture), 16, textureLabel));
  new (tex) VtgTexture{};
  tex->width = w, tex->height = h;
  // Finds the smallest powers of two that hold the picture: a width of 20 gives lw = 5, so 32
  // texels a row, while the texture's own width stays 20.
  uint32_t lw = 0, lh = 0;
  while ((1u << lw) < w) ++lw;
  while ((1u << lh) < h) ++lh;
  UploadWhite(tex, lw, lh, texelLabel);
  CMTextureMng* registry = CMTextureMng::Get();
  const uint32_t slot = registry->AllocSlot();
  if (slot == kNoTextureSlot) return false;
  registry->GetEntry(slot)->owner = guest::ToGuest(name);
  registry->GetEntry(slot)->texture = Ptr32<VtgTexture>(tex);
  return true;
}

bool SaveFrame(VtgContext* ctx, const std::string& path, const char* label, std::string* err) {
  const uint32_t background = 0xFF303030;
  for (uint32_t i = 0; i < 512 * 272; ++i) std::memcpy(guest::VramBase() + i * 4, &background, 4);
  // Depth starts after two colour buffers of 512 * 272 * 4 = 0x88000 bytes each. It is cleared for
  // each picture, or depths left from the one before could hide this one's drawing.
  std::memset(guest::VramBase() + 0x110000, 0, 512 * 272 * 2);
  // Room for 16 command words, of which 11 are used; a longer set-up needs a larger block.
  auto* setup = static_cast<uint32_t*>(guest::ReserveRam(64, 16, label));
  uint32_t* w = setup;
  auto cmd = [&](uint8_t op, uint32_t arg) { *w++ = uint32_t(op) << 24 | (arg & 0xFFFFFF); };
  cmd(ge::kPsm, 3), cmd(ge::kFbp, 0), cmd(ge::kFbw, 512), cmd(ge::kZbp, 0x110000), cmd(ge::kZbw, 512);
  cmd(ge::kScissor0, 0), cmd(ge::kScissor1, 479 | 271 << 10), cmd(ge::kShade, 1);
  // Offsets carry four fraction bits. 1808 is 2048 - 240 and 1912 is 2048 - 136, which puts 2048,
  // 2048 at the middle of the 480 x 272 screen; they match the last two values of kUsualCamera.
  cmd(ge::kOffsetX, 1808 << 4), cmd(ge::kOffsetY, 1912 << 4), cmd(ge::kEnd, 0);
  // One engine runs both lists, so the registers set by the first still hold for the frame.
  ge::Engine engine;
  engine.Run(guest::ToGuest(setup));
  engine.Run(VtgContext__GetFrameList(ctx));
  ge::Image img;
  // Address, row width and pixel format repeat what the set-up commands chose.
  if (!ge::ReadFrame(0, 512, 3, 480, 272, true, img)) {
    *err = "cannot read the frame";
    return false;
  }
  // The encoder writes files only: encode beside the target, then replace it whole.
  const std::string scratch = path + ".encoding";
  if (!ge::WritePng(scratch, img, err)) {
    // A failed encode may leave part of a file behind.
    std::remove(scratch.c_str());
    return false;
  }
  std::ifstream in(scratch, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // The bytes are in memory by now, so the scratch file goes whether or not the final write
  // succeeds.
  std::remove(scratch.c_str());
  return hostfs::WriteFileAtomic(path, bytes, err);
}

}  // namespace scenerun
