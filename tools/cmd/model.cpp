// vosktool model: imports models from OBJ, glTF and Collada files, and shows
// what a model file holds (info) or draws (render) through the 3D library.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/Command.h"
#include "tools/cmd/ModelCmd.h"
#include "tools/writers/ArchiveWriter.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"

namespace {

// Turns a scene file into a model file with its pictures, and reads a model file back as text. Run
// picks Import, Info or ModelRender by the first word. Import goes from option parsing through
// LoadScene and ImportModel to the disk, and writes nothing until the conversion has worked. Info
// goes the other way: it copies the bytes into game memory, relocates the offsets there, then
// walks the chunk tree, with Triangles and PartTriangles doing the counting.
const char kUsage[] =
    "usage: vosktool model import IN OUT.vtr [--up y|none] [--scale S] [--pictures DIR] [--scroll]\n"
    "       vosktool model info FILE.vtr\n"
    "       vosktool model render FILE.vtr OUT.png [--motion M.vtm --time T] [--eye X,Y,Z] [--at X,Y,Z]\n"
    "                                              [--pictures DIR]\n"
    "import reads OBJ, glTF 2.0 or Collada: nodes by name, meshes as rigid or skinned parts, materials\n"
    "with their base colour and texture (a picture the file holds, or a PNG, JPEG, TGA, BMP, GIF, PSD,\n"
    "HDR or PNM file named from the source's folder with / or \\, else found by its name beside the\n"
    "source; written as DIR/<name>.gim, DIR defaulting to OUT's folder). A picture whose sides are not\n"
    "powers of two up to 512 is resampled to the nearest, with a line saying so; a texture whose file\n"
    "is not there leaves its material in its colour, with a line saying so.\n"
    "--scroll gives every textured layer a texture offset the game may move (flowing water).\n"
    "Sources are y-up: --up y (the default) turns them a half turn about x\n"
    "into the game's y-down world, --up none keeps the coordinates; --scale multiplies positions.\n"
    "info prints one line per node (index, name, parent), the materials, the triangle count and the box.\n"
    "render draws 480x272 on black with one light along the view, the model posed by the motion at T\n"
    "seconds when given, seen from --eye (default in front of the box) towards --at (the box's centre),\n"
    "with the textures found as DIR/<name>.gim.\n";

int Fail(const std::string& message) { return vosktool::Fail("model", message); }

int Usage(const std::string& message) { return vosktool::UsageError("model", message, kUsage); }

// Takes the arguments by value because known options are cut out as they are read. What stays must
// be the three words import, IN and OUT.vtr, so the size test also catches a misspelt option:
// "import a.obj b.vtr --foo" leaves four words and reports --foo.
int Import(std::vector<std::string> args) {
  importer::Options options;
  std::string error, pictures;
  bool given;
  if (!vosktool::TakeImportOptions(args, &options, &error)) return Usage(error);
  if (!vosktool::TakeOption(args, "--pictures", &pictures, &given)) return Usage("--pictures needs a folder");
  const auto scrollFlag = std::find(args.begin(), args.end(), "--scroll");
  const bool scroll = scrollFlag != args.end();
  if (scroll) args.erase(scrollFlag);
  if (args.size() != 3) return Usage(args.size() < 3 ? "import needs IN and OUT.vtr" : "unknown option " + args[3]);
  // Without --pictures the pictures go beside the model: out/a.vtr gives the folder out. A bare
  // a.vtr has an empty parent path, so no folder is made and the path below falls back to ".".
  if (!given) pictures = std::filesystem::path(args[2]).parent_path().string();
  importer::Scene scene;
  if (!importer::LoadScene(args[1], options, &scene, &error)) return Fail(args[1] + ": " + error);
  std::vector<uint8_t> model;
  std::vector<importer::Picture> pics;
  std::vector<std::string> notes;
  if (!importer::ImportModel(scene, &model, &pics, &error, &notes, scroll)) return Fail(args[1] + ": " + error);
  for (const std::string& note : notes) std::fprintf(stderr, "vosktool model: %s: %s\n", args[1].c_str(), note.c_str());
  std::error_code ec;
  // The error code is not tested here; a folder that is still absent shows up as a failed write in
  // the loop.
  if (!pics.empty() && !pictures.empty()) std::filesystem::create_directories(pictures, ec);
  for (const importer::Picture& p : pics) {
    const std::string out = (std::filesystem::path(pictures.empty() ? "." : pictures) / (p.name + ".gim")).string();
    if (!vosktool::WriteWholeFile(out, p.gim, &error)) return Fail(error);
  }
  // The model goes last, so a picture that cannot be written ends the import before OUT is
  // touched.
  if (!vosktool::WriteWholeFile(args[2], model, &error)) return Fail(error);
  return 0;
}

// Sums the draw items in variant 0 of the strips in the primitive's list 1; other variants are
// left out of the count.
uint32_t Triangles(const VtgChunk* primitive) {
  uint32_t n = 0;
  for (uint32_t s = 0; s < VtgChunk__GetListCount(primitive, 1); s++) {
    const VtgChunk* variant = VtgStrip__GetVariant(VtgChunk__GetListItem(primitive, 1, s), 0);
    if (!variant) continue;
    for (uint32_t i = 0; i < VtgChunk__GetListCount(variant, 0); i++) {
      const VtgChunk* item = VtgChunk__GetListItem(variant, 0, i);
      const auto* d = reinterpret_cast<const VtgDrawItem*>(VtgChunk__GetData(item));
      if (!d) continue;
      // The low 16 bits hold the number of vertices. Primitive 3 takes three vertices a triangle,
      // while 4 and 5 add a triangle with each vertex after the second: 12 vertices give 4
      // triangles as primitive 3 and 10 as 4 or 5. The test for three vertices keeps count - 2
      // from wrapping in unsigned arithmetic.
      const uint32_t count = d->vertexCount & 0xFFFF;
      if (d->primitive == 3) n += count / 3;
      if ((d->primitive == 4 || d->primitive == 5) && count >= 3) n += count - 2;
    }
  }
  return n;
}

// Primitives of the groups in list child k of a part.
uint32_t PartTriangles(const VtgChunk* part, uint32_t k) {
  uint32_t n = 0;
  for (uint32_t g = 0; g < VtgChunk__GetListCount(part, k); g++) {
    const VtgChunk* group = VtgChunk__GetListItem(part, k, g);
    for (uint32_t p = 0; p < VtgChunk__GetListCount(group, 0); p++) n += Triangles(VtgChunk__GetListItem(group, 0, p));
  }
  return n;
}

int Info(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("info needs FILE.vtr");
  std::vector<uint8_t> bytes;
  if (std::string err; !writers::ReadWholeFile(args[1], &bytes, &err)) return Fail(err);
  // The lower bound makes sure the header cast below covers real bytes; the upper one caps the
  // input at 16 MiB.
  if (bytes.size() < sizeof(VtgModelFile) || bytes.size() > 0x1000000) return Fail(args[1] + " is not a model file");
  vosktool::GuestBytes copy(bytes);
  auto* file = reinterpret_cast<VtgModelFile*>(copy.data());
  if (!file) return Fail(args[1] + ": more bytes than the game heap holds");
  if (file->state != 0) return Fail(args[1] + ": the file claims to hold addresses");
  if (int code = VtgModelFile__SetRelocation(file, copy.size(), 1))
    return Fail(args[1] + (code == kVtgBadOffset ? ": the model reaches outside its file" : ": not a model file"));
  const VtgChunk* root = &file->root;
  const uint32_t nodes = VtgModel__GetNodeCount(root);
  for (uint32_t i = 0; i < nodes; i++) {
    const uint8_t* d = VtgChunk__GetData(VtgModel__GetNode(root, i));
    // A node without data prints parent -1; otherwise the first two bytes of its data are the
    // signed parent index.
    int16_t parent = -1;
    if (d) std::memcpy(&parent, d, 2);
    const char* name = VtgModelFile__GetNodeName(file, i);
    std::printf("node %u \"%s\" parent %d\n", i, name ? name : "", parent);
  }
  for (uint32_t m = 0; m < VtgChunk__GetListCount(root, 0); m++) {
    const VtgChunk* material = VtgChunk__GetListItem(root, 0, m);
    const char* name = VtgModel__GetMaterialName(root, m);
    std::printf("material %u \"%s\"", m, name ? name : "");
    const VtgChunk* layer = VtgMaterial__GetLayer(material, 0);
    const uint8_t* r = VtgChunk__GetData(layer);
    const VtgChunk* colour = VtgChunk__GetChild(VtgChunk__GetChild(layer, 0), 0);
    if (const uint8_t* c = VtgChunk__GetData(colour)) {
      float v[4];
      std::memcpy(v, c, 16);
      std::printf(" colour %.3f %.3f %.3f %.3f", v[0], v[1], v[2], v[3]);
    }
    if (r) {
      // The texture name is stored as an address in game memory, so it goes through FromGuest
      // before it can be read; a null or empty name prints no texture.
      const auto* tex = guest::FromGuest<const char>(VtgRd32(r + kVtgLayerTextureName), 1);
      if (tex && *tex) std::printf(" texture \"%s\"", tex);
      std::printf(" preset %u", VtgRd32(r + kVtgLayerBlendPreset));
    }
    std::printf("\n");
  }
  uint32_t triangles = 0;
  for (uint32_t m = 0; m < VtgChunk__GetListCount(root, 2); m++) {
    const VtgChunk* mesh = VtgModel__GetMesh(root, m);
    // The two kinds of part keep their groups in different list children, 1 for rigid and 0 for
    // skinned. A mesh that has both adds both.
    if (VtgMesh__HasRigidPart(mesh)) triangles += PartTriangles(VtgMesh__GetRigidPart(mesh), 1);
    if (VtgMesh__HasSkinnedPart(mesh)) triangles += PartTriangles(VtgMesh__GetSkinnedPart(mesh), 0);
  }
  std::printf("triangles %u\n", triangles);
  if (const auto* box = reinterpret_cast<const VtgMatrix*>(VtgChunk__GetData(VtgChunk__GetChild(root, 4)))) {
    const float c[3] = {box->col[3].x, box->col[3].y, box->col[3].z};
    // Column 3 is the centre and columns 0 to 2 are half-edges that may point in any direction.
    // Adding their absolute values per axis gives the half-size of the upright box around them:
    // half-edges (0,2,0), (-1,0,0) and (0,0,3) give 1, 2 and 3, and with the centre at (5,0,0) the
    // corners are 4 -2 -3 and 6 2 3.
    const float h[3] = {std::fabs(box->col[0].x) + std::fabs(box->col[1].x) + std::fabs(box->col[2].x),
                        std::fabs(box->col[0].y) + std::fabs(box->col[1].y) + std::fabs(box->col[2].y),
                        std::fabs(box->col[0].z) + std::fabs(box->col[1].z) + std::fabs(box->col[2].z)};
    std::printf("box %.3f %.3f %.3f %.3f %.3f %.3f\n", c[0] - h[0], c[1] - h[1], c[2] - h[2], c[0] + h[0], c[1] + h[1],
                c[2] + h[2]);
  }
  return 0;
}

int Run(const std::vector<std::string>& args) {
  return vosktool::RunSubcommand(args, kUsage, Usage,
                                 {{"import", Import}, {"info", Info}, {"render", vosktool::ModelRender}});
}

}  // namespace

VOSKTOOL_COMMAND("model", "import models from OBJ, glTF and Collada; show or draw a model file", Run);
