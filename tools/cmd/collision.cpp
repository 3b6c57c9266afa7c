// vosktool collision: imports collision files from OBJ, glTF and Collada
// files, answers ray queries through the 3D library's collision tree, and
// probes a point through the field's collision records.
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "field/CTHitObj.h"
#include "tools/Command.h"
#include "tools/cmd/ModelCmd.h"
#include "tools/writers/ArchiveWriter.h"
#include "vtg/VtgCollide.h"
#include "vtg/VtgCollision.h"

namespace {

const char kUsage[] =
    "usage: vosktool collision import IN OUT.vtc [--up y|none] [--scale S]\n"
    "       vosktool collision query FILE.vtc ray OX OY OZ DX DY DZ [ray ...]\n"
    "       vosktool collision probe FILE.vtc X Y Z\n"
    "import groups the triangles by node (in world space); each material name becomes an attribute\n"
    "name of the file, in first-seen order. Triangles are solid from the side they face. --up and\n"
    "--scale as for model import.\n"
    "query prints the nearest hit of the ray as \"hit T X Y Z NAME\" (T the distance along the unit\n"
    "direction, NAME the hit triangle's attribute name) or \"none\", one line per ray.\n"
    "probe registers the file as one map collision record (kind 14, no owner matrix) and prints\n"
    "\"name I NAME -> K\" for each attribute name of the file (K the map hit attribute it maps to,\n"
    "-1 for none), \"ground Y NAME\" for the nearest hit of the ray from the point straight down\n"
    "(+y; NAME the map hit attribute of the hit) or \"ground none\", and \"walls N\", N the contacts\n"
    "of a sphere of radius 4.5 at the point that are no floors (push direction y above -0.5).\n";

int Fail(const std::string& message) { return vosktool::Fail("collision", message); }

int Usage(const std::string& message) { return vosktool::UsageError("collision", message, kUsage); }

// args is taken by value because TakeImportOptions removes the options it knows from it. The
// subcommand's name, IN and OUT should be what remains.
int Import(std::vector<std::string> args) {
  importer::Options options;
  std::string error;
  if (!vosktool::TakeImportOptions(args, &options, &error)) return Usage(error);
  // With more than three words left, args[3] is the first one that was neither an option nor a
  // path.
  if (args.size() != 3) return Usage(args.size() < 3 ? "import needs IN and OUT.vtc" : "unknown option " + args[3]);
  importer::Scene scene;
  if (!importer::LoadScene(args[1], options, &scene, &error)) return Fail(args[1] + ": " + error);
  std::vector<uint8_t> out;
  if (!importer::ImportCollision(scene, &out, &error)) return Fail(args[1] + ": " + error);
  // Reached only after the scene has loaded and converted, so a bad input leaves OUT.vtc alone.
  if (!vosktool::WriteWholeFile(args[2], out, &error)) return Fail(error);
  return 0;
}

// The collision file at path in guest memory, relocated; its query data
// checked as well for a probe, which walks the tree's records. 0, or the
// exit code after saying why.
int Load(const std::string& path, bool queryData, std::unique_ptr<vosktool::GuestBytes>* copy,
         VtgCollision** file) {
  std::vector<uint8_t> bytes;
  if (std::string err; !writers::ReadWholeFile(path, &bytes, &err)) return Fail(err);
  // The lower bound makes sure the header can be read by the checks below; the upper one is 16
  // MiB.
  if (bytes.size() < sizeof(VtgCollision) || bytes.size() > 0x1000000) return Fail(path + " is not a collision file");
  *copy = std::make_unique<vosktool::GuestBytes>(bytes);
  *file = reinterpret_cast<VtgCollision*>((*copy)->data());
  // file points into the bytes that copy owns, so the caller must keep copy alive for as long as
  // it uses file. A null pointer here means guest memory could not take them.
  if (!*file) return Fail(path + ": more bytes than the game heap holds");
  // The order matters: relocation comes last and runs only on a file that has passed the checks
  // before it. CheckQueryData returns null when all is well, the other two return 0.
  if (VtgCollision__Check(*file) != 0 ||
      (queryData && VtgCollision__CheckQueryData(*file, VtgImage::Of((*copy)->data(), (*copy)->size())) != nullptr) ||
      VtgCollision__Relocate(*file, (*copy)->size()) != 0)
    return Fail(path + " is not a collision file the game reads");
  return 0;
}

// The best hit so far. Infinity stands for no hit: a finite distance is always smaller, and Query
// tests for it at the end.
struct Nearest {
  float t = INFINITY;
  VtgVector point{};
  uint32_t attribute = 0;
};

// Hit callback for QueryRay: b is the hit point with its distance in w, and q->user is the
// caller's Nearest. It keeps the smallest distance, so the order in which hits arrive does not
// matter, and on a tie the first one stays.
int Keep(VtgCollisionQuery* q, uint32_t, const VtgCollisionTriangle*, const VtgVector*, const VtgVector*,
         const VtgVector* b) {
  auto* n = static_cast<Nearest*>(q->user);
  if (b->w < n->t) {
    n->t = b->w;
    n->point = *b;
    uint32_t attribute = 0;
    // The attribute is copied out bytewise, as the shape's data is plain bytes with no promise of
    // alignment. Without a current shape it stays 0.
    if (q->currentShape) std::memcpy(&attribute, q->currentShape->data + kVtgShapeAttribute, 4);
    n->attribute = attribute;
  }
  return 1;
}

int Query(const std::vector<std::string>& args) {
  // Each ray is the word "ray" and six numbers, so 9 arguments hold one ray and 16 hold two. The
  // first test also keeps size() - 2 from wrapping. All rays are read before the file is loaded,
  // so a bad one stops the command before it prints a result.
  if (args.size() < 9 || (args.size() - 2) % 7 != 0) return Usage("query needs FILE.vtc ray OX OY OZ DX DY DZ");
  std::vector<std::array<float, 6>> rays;
  for (size_t at = 2; at < args.size(); at += 7) {
    if (args[at] != "ray") return Usage("unknown query " + args[at]);
    std::array<float, 6> v;
    for (size_t i = 0; i < 6; i++)
      if (!vosktool::ParseFloat(args[at + 1 + i], &v[i])) return Usage(args[at + 1 + i] + " is not a number");
    // Written as not greater than zero so that a NaN length is refused too; a plain comparison
    // with 0 would let it through to the division below.
    if (!(std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]) > 0)) return Usage("a ray's direction has no length");
    rays.push_back(v);
  }
  std::unique_ptr<vosktool::GuestBytes> copy;
  VtgCollision* file = nullptr;
  if (int rc = Load(args[1], false, &copy, &file)) return rc;
  for (const std::array<float, 6>& v : rays) {
    // Scaling to unit length makes t a distance: direction (0, 3, 4) has length 5 and becomes (0,
    // 0.6, 0.8).
    const float len = std::sqrt(v[3] * v[3] + v[4] * v[4] + v[5] * v[5]);
    Nearest nearest;
    VtgCollisionQuery q;
    q.collision = file;
    q.hit = Keep;
    q.user = &nearest;
    q.testAll = 1;
    // Origin first, then unit direction. The identity matrix leaves the collision at its place in
    // the file, so rays are given in the file's own coordinates.
    const VtgVector shape[2] = {{v[0], v[1], v[2], 0}, {v[3] / len, v[4] / len, v[5] / len, 0}};
    VtgCollide__QueryRay(&q, shape, VtgMath__GetIdentityMatrix());
    if (!std::isfinite(nearest.t)) {
      std::printf("none\n");
      continue;
    }
    const char* name = VtgCollision__GetName(file, nearest.attribute);
    const float t = nearest.t;
    // The point is worked out as origin plus t times direction: from (0, 0, 0) along (0, 0.6, 0.8)
    // with t 10 it is 0 6 8. An attribute without a name prints as "-".
    std::printf("hit %.5f %.5f %.5f %.5f %s\n", t, v[0] + shape[1].x * t, v[1] + shape[1].y * t, v[2] + shape[1].z * t,
                name ? name : "-");
  }
  return 0;
}

int Probe(const std::vector<std::string>& args) {
  if (args.size() != 5) return Usage("probe needs FILE.vtc X Y Z");
  float p[3];
  for (size_t i = 0; i < 3; i++)
    if (!vosktool::ParseFloat(args[2 + i], &p[i])) return Usage(args[2 + i] + " is not a number");
  std::unique_ptr<vosktool::GuestBytes> copy;
  VtgCollision* file = nullptr;
  if (int rc = Load(args[1], true, &copy, &file)) return rc;

  HitObjList registry;
  // self is the object the queries are made for. It is not appended to the list; the map record is
  // the one thing there to hit.
  CTHitObj* self = new CTHitObj;
  CTHitObj::InitRegistry(self, &registry);
  CTHitObj* map = new CTHitObj;
  map->SetModel(nullptr, 14, file, 1.0f, nullptr, nullptr);
  registry.Append(map);
  // Bit 14 stands for the kind given to SetModel above, and without it the queries would pass the
  // map over. Together with bits 20 to 30 the mask is 0x7FF04000.
  const uint32_t mask = 1u << 14 | 0x7FFu << 20;

  const uint32_t names = VtgCollision__GetNameCount(file);
  for (uint32_t i = 0; i < names; i++) {
    const char* name = VtgCollision__GetName(file, i);
    // i is tested against kAttrCount before it indexes attributeOfName, so names beyond that many
    // print -1.
    std::printf("name %u %s -> %d\n", i, name ? name : "-", i < uint32_t(kAttrCount) ? map->attributeOfName[i] : -1);
  }
  const VtgVector point{p[0], p[1], p[2], 0.0f};
  const VtgVector down{0.0f, 1.0f, 0.0f, 0.0f};
  CTHitResult result{};
  // y grows downward, which is why the ray runs along +y. The ground line is printed before the
  // sphere query, because that query is handed the same result again.
  if (CTHitObj::QueryGround(self, mask, &point, &down, &result)) {
    // Rounding noise below the printed digits never shows as "-0.00000".
    const float y = std::fabs(result.HitPoint().y) < 5e-6f ? 0.0f : result.HitPoint().y;
    // 5e-6 is half of the last printed digit: -0.000004 was set to zero above, while -0.000006
    // still prints as -0.00001. The attribute is read from the registry's state, which belongs to
    // the query just made.
    std::printf("ground %.5f %s\n", y, kMapHitAttributeNames[HitRegistryState().lastAttribute]);
  } else
    std::printf("ground none\n");
  // The count is taken from the registry's state as well, so it has to be read straight after this
  // call.
  CTHitObj::SphereQueryNoFloors(self, mask, &point, &result, 4.5f);
  std::printf("walls %u\n", HitRegistryState().contacts);

  CTHitObj::RemoveDead();
  // With its flags cleared, map is dropped by the second RemoveDead. The registry lives on this
  // function's stack, so the shared state must let go of it before the return; self was never
  // appended and is deleted by hand.
  map->flags = 0;
  CTHitObj::RemoveDead();
  CTHitObj::InitRegistry(nullptr, nullptr);
  delete self;
  return 0;
}

int Run(const std::vector<std::string>& args) {
  // Usage is passed along with the table so that a wrong subcommand gets the same message format
  // as a wrong argument.
  return vosktool::RunSubcommand(args, kUsage, Usage, {{"import", Import}, {"query", Query}, {"probe", Probe}});
}

}  // namespace

VOSKTOOL_COMMAND("collision", "import collision files; query them with a ray; probe a point", Run);
