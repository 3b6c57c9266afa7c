// vosktool model render: one frame of a model file through the 3D library's
// model drawing and our graphics engine, the way the game would draw it, posed
// by a motion through the motion player when one is given.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/CMHeapMng.h"
#include "graphics/CTMotionPlayer.h"
#include "platform/GuestMemory.h"
#include "platform/ge/GeImage.h"
#include "platform/ge/GeInterpreter.h"
#include "platform/ge/GeRegs.h"
#include "tools/Command.h"
#include "tools/cmd/ModelCmd.h"
#include "tools/writers/ArchiveWriter.h"
#include "vtg/VtgCamera.h"
#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgModelDraw.h"
#include "vtg/VtgMotion.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"
#include "vtg/VtgSystem.h"
#include "vtg/VtgTexCache.h"

namespace vosktool {
namespace {

// A byte offset into video memory, just past two 512x272 areas of 4 bytes a pixel: 2 * 557056 =
// 0x110000. The colour buffer at 0 therefore never overlaps it.
constexpr uint32_t kDepthBuffer = 0x110000;

int Fail(const std::string& message) { return vosktool::Fail("model", message); }

int Usage(const std::string& message) {
  std::fprintf(stderr, "vosktool model: %s\nsee vosktool model --help\n", message.c_str());
  return 2;
}

VtgVector Sub(const VtgVector& a, const VtgVector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z, 0}; }
float Length(const VtgVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The textures the model names, from DIR/<name>.gim, as the texture table the
// model binds against. Missing pictures are reported and drawn untextured.
struct Textures {
  std::vector<GuestBytes*> files;
  VtgTextureEntry* table = nullptr;
  uint32_t count = 0;

  // Textures are released before the file bytes they were set up from are freed. Entries without a
  // picture hold null and are skipped.
  ~Textures() {
    for (uint32_t i = 0; i < count; i++)
      if (table[i].texture) VtgTexture__Release(table[i].texture.get());
    for (GuestBytes* f : files) delete f;
  }

  void Load(VtgModelFile* model, const std::string& dir) {
    const VtgModelHeader* h = VtgModelFile__GetHeader(model);
    count = h ? h->textureNameCount : 0;
    if (!count) return;
    GuestNewScope guest;
    // The trailing parentheses zero the entries, so one whose picture is missing or unreadable
    // keeps a null texture, which the destructor tests for.
    table = new VtgTextureEntry[count]();
    for (uint32_t i = 0; i < count; i++) {
      const char* name = h->textureNames.get()[i].get();
      table[i].owner = guest::ToGuest(name);
      const std::string path = (std::filesystem::path(dir) / (std::string(name) + ".gim")).string();
      std::vector<uint8_t> bytes;
      // An empty dir means no pictures were asked for, so each entry is left untextured without a
      // message. The table is still filled with names and bound to the model.
      if (dir.empty() || !writers::ReadWholeFile(path, &bytes, nullptr) || bytes.empty()) {
        if (!dir.empty()) std::fprintf(stderr, "vosktool model: no picture %s; drawn without it\n", path.c_str());
        continue;
      }
      // The bytes are kept before they are tried as a picture, so the destructor frees them
      // whether or not the texture below can be set up.
      files.push_back(new GuestBytes(bytes));
      auto* t = new VtgTexture;
      VtgTexture__Init(t);
      if (VtgTexture__InitFromGim(t, files.back()->data(), files.back()->size(), 0) != 0) {
        std::fprintf(stderr, "vosktool model: %s is not a picture the game reads; drawn without it\n", path.c_str());
        delete t;
        continue;
      }
      table[i].texture = t;
    }
    VtgModelFile__BindTextures(model, table, count);
  }
};

}  // namespace

// Options are taken out of a copy of the arguments first, so what remains must be the form word,
// the model and the output path. Both files are then checked and relocated in guest memory, the
// camera and light are placed, the model is drawn into the context's frame, and the engine runs
// that frame's list into video memory, which is read back as the PNG.
int ModelRender(const std::vector<std::string>& in) {
  std::vector<std::string> args = in;
  std::string motionPath, timeText, eyeText, atText, pictures;
  bool hasMotion, hasTime, hasEye, hasAt, hasPictures;
  if (!TakeOption(args, "--motion", &motionPath, &hasMotion) || !TakeOption(args, "--time", &timeText, &hasTime) ||
      !TakeOption(args, "--eye", &eyeText, &hasEye) || !TakeOption(args, "--at", &atText, &hasAt) ||
      !TakeOption(args, "--pictures", &pictures, &hasPictures))
    return Usage("an option needs its value");
  // With more than three left, the first extra argument is reported as an unknown option. This
  // also catches an option given twice, since TakeOption removes one pair.
  if (args.size() != 3)
    return Usage(args.size() < 3 ? "render needs FILE.vtr and OUT.png" : "unknown option " + args[3]);
  float time = 0, eye3[3], at3[3];
  if (hasTime && !ParseFloat(timeText, &time)) return Usage("--time must be a number of seconds");
  if (hasTime && !hasMotion) return Usage("--time needs --motion");
  if (hasEye && !ParseVector(eyeText, eye3)) return Usage("--eye must be X,Y,Z");
  if (hasAt && !ParseVector(atText, at3)) return Usage("--at must be X,Y,Z");

  std::vector<uint8_t> bytes;
  if (std::string err; !writers::ReadWholeFile(args[1], &bytes, &err)) return Fail(err);
  // The size is checked before the bytes are viewed as a VtgModelFile, so reading its state below
  // stays inside the copy. The upper bound is 16 MiB.
  if (bytes.size() < sizeof(VtgModelFile) || bytes.size() > 0x1000000) return Fail(args[1] + " is not a model file");
  GuestBytes copy(bytes);
  auto* model = reinterpret_cast<VtgModelFile*>(copy.data());
  if (!model) return Fail(args[1] + ": more bytes than the game heap holds");
  // Relocation works on the copy in place, and only a model whose state is still 0 is handed to
  // it. A motion file is tested the same way below, but must have state 1.
  if (model->state != 0 || VtgModelFile__SetRelocation(model, copy.size(), 1) != 0)
    return Fail(args[1] + " is not a model file the game reads");

  std::vector<uint8_t> motionBytes;
  // Held at function scope because the player goes on using the motion inside this copy until the
  // pose is worked out.
  std::unique_ptr<GuestBytes> motionCopy;
  if (hasMotion) {
    if (std::string err; !writers::ReadWholeFile(motionPath, &motionBytes, &err)) return Fail(err);
    if (motionBytes.size() < sizeof(VtgMotion)) return Fail(motionPath + " is not a motion file");
    motionCopy = std::make_unique<GuestBytes>(motionBytes);
    auto* m = reinterpret_cast<VtgMotion*>(motionCopy->data());
    if (!m || m->state != 1 || VtgMotion__Relocate(m, motionCopy->size()) != 0)
      return Fail(motionPath + " is not a motion file the game reads");
  }

  GuestNewScope guest;
  VtgSystem__Init();
  // Static, so a second render in the same process uses the same reserved block again instead of
  // reserving another. The context is set up afresh in it each time.
  static auto* ctx = static_cast<VtgContext*>(guest::ReserveRam(512, 16, "model render context"));
  VtgGe__ResetState();
  VtgContext__Init(ctx, VtgSystem__GetWorkArea(), kVtgWorkAreaSize, 2);
  VtgContext__BeginFrame(ctx);

  const VtgModelHeader* h = VtgModelFile__GetHeader(model);
  const VtgVector centre{h->centre[0], h->centre[1], h->centre[2], 1};
  // The floor keeps the default eye apart from the target even for a model of radius 0. The
  // default distance is sqrt(1.4^2 + 3.8^2), about 4.05 radii.
  const float radius = std::max(h->radius, 1e-3f);
  VtgVector at = hasAt ? VtgVector{at3[0], at3[1], at3[2], 1} : centre;
  // By default from the front and a little above (the world is y-down).
  VtgVector eye =
      hasEye ? VtgVector{eye3[0], eye3[1], eye3[2], 1} : VtgVector{at.x, at.y - 1.4f * radius, at.z - 3.8f * radius, 1};
  VtgVector dir = Sub(at, eye);
  const float dist = Length(dir);
  // Written as a negation so that a distance that is not a number is refused as well. The division
  // below needs a positive length.
  if (!(dist > 0)) return Usage("--eye and --at are the same point");
  dir = {dir.x / dist, dir.y / dist, dir.z / dist, 0};
  // Screen-down is world +y, unless the view runs along y.
  const VtgVector up = std::fabs(dir.y) > 0.99f ? VtgVector{0, 0, dir.y > 0 ? 1.0f : -1.0f, 0} : VtgVector{0, 1, 0, 0};
  VtgMatrix view;
  VtgMath__MtxLookDir(&view, &eye, &dir, &up);
  // The library's usual camera, its near plane brought in for small models.
  const float nearDist = std::clamp((dist - radius) * 0.5f, 0.01f, 5.0f), k = nearDist / 5.0f;
  const VtgCameraDesc desc{nearDist,    std::max(65536.0f, (dist + radius) * 2),
                           -2.256f * k, 2.256f * k,
                           -1.36f * k,  1.36f * k,
                           65535.0f,    1.0f,
                           0.0f,        479.0f,
                           0.0f,        271.0f,
                           1808.0f,     1912.0f};
  VtgCamera* camera = VtgCamera__Create(ctx, &desc, &view);
  // The light shines along the view: its vector is the view direction turned back towards the eye.
  // The description holds only a pointer to it, so it is kept until the engine has run the frame's
  // list.
  auto* light = new VtgDirLight{{-dir.x, -dir.y, -dir.z, 0}, {1, 1, 1, 1}};
  VtgLightDesc lights;
  VtgLight__InitDesc(&lights);
  lights.ambient = VtgColor{0.3f, 0.3f, 0.3f, 1};
  lights.dirCount = 1;
  lights.dirs = light;
  VtgLightSet* set = VtgLight__CreateSet(ctx, &lights);
  VtgPacket* packet = VtgPacket__Create(ctx, 0.0f);
  VtgPacket__SetCamera(packet, camera);
  VtgPacket__SetLights(packet, set);

  Textures textures;
  textures.Load(model, hasPictures ? pictures : std::string());
  // The table goes to the context before the draw call. A model that names no textures has no
  // table to set.
  if (textures.count) VtgContext__SetTextureTable(ctx, textures.table, textures.count);

  CTMotionPlayer player;
  const VtgMatrix* nodes = nullptr;
  if (motionCopy) {
    auto* m = reinterpret_cast<VtgMotion*>(motionCopy->data());
    player.AllocBuffers(model, 1);
    player.motions[0] = m;
    player.lengths[0] = VtgMotion__GetLength(m);
    // The map ties the motion's nodes to the model's. A motion that needs nodes the model lacks is
    // refused here rather than drawn half posed.
    player.BuildBoneMap(model, m);
    if (player.incomplete) {
      delete light;
      return Fail(motionPath + " moves nodes " + args[1] + " does not have");
    }
    player.Play(0, 0.0f);
    // The pose is evaluated straight at the requested time, 0 when --time is absent, without
    // stepping through the frames before it.
    player.channels[0].time = time;
    player.EvaluatePose(0);
    // This points into the player's own matrices, so the player has to outlive the draw call.
    // Without a motion nodes stays null.
    nodes = player.worldMatrices;
  }
  const VtgMatrix* base = VtgMath__GetIdentityMatrix();
  const uint32_t drawn = VtgModel__Draw(packet, model, nodes, base, nullptr);
  VtgContext__EndFrame(ctx);

  // Black colour buffer and a cleared depth buffer, then the frame's list.
  std::memset(guest::VramBase(), 0, 512 * 272 * 4);
  // The clear above left alpha at 0 as well. Setting each fourth byte makes the background opaque
  // black.
  for (uint32_t i = 0; i < 512 * 272; i++) guest::VramBase()[i * 4 + 3] = 0xFF;
  std::memset(guest::VramBase() + kDepthBuffer, 0, 512 * 272 * 2);
  // Room for 16 commands, of which 11 are written. The list is passed on by guest address, so it
  // is allocated while the guest scope is in force and freed after both runs.
  auto* words = new uint32_t[16];
  uint32_t n = 0;
  // A command is one word, with the opcode in the top 8 bits and the argument in the low 24. The
  // second scissor corner packs x and y 10 bits apart: 479 | 271 << 10 is 0x43DDF.
  auto cmd = [&](uint8_t op, uint32_t arg) { words[n++] = uint32_t(op) << 24 | (arg & 0xFFFFFF); };
  cmd(ge::kPsm, 3), cmd(ge::kFbp, 0), cmd(ge::kFbw, 512), cmd(ge::kZbp, kDepthBuffer), cmd(ge::kZbw, 512);
  cmd(ge::kScissor0, 0), cmd(ge::kScissor1, 479 | 271 << 10), cmd(ge::kShade, 1);
  cmd(ge::kOffsetX, 1808 << 4), cmd(ge::kOffsetY, 1912 << 4), cmd(ge::kEnd, 0);
  ge::Engine engine;
  // The same engine object runs both lists, so the buffers, scissor and offsets set here still
  // hold when the frame's own list starts.
  engine.Run(guest::ToGuest(words));
  const ge::RunResult r = engine.Run(VtgContext__GetFrameList(ctx));
  delete[] words;
  delete light;
  ge::Image img;
  // Rows are 512 pixels apart in memory, but only the 480x272 visible part is read.
  ge::ReadFrame(0, 512, 3, 480, 272, true, img);
  std::string error;
  // The picture is written before the list's result is tested, so a list that ended in an error
  // still leaves what it drew, though the command fails.
  if (!ge::WritePng(args[2], img, &error)) return Fail(error);
  if (r.end == ge::RunEnd::kError) return Fail("the frame's display list ended with an error");
  // A nonzero result from the draw call is only reported. The picture then shows the bare
  // background and the command still succeeds.
  if (drawn != 0) std::fprintf(stderr, "vosktool model: nothing of %s is in view\n", args[1].c_str());
  return 0;
}

}  // namespace vosktool
