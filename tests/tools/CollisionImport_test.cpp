// vosktool collision import and collision query from the outside: material
// names become the file's attribute names in first-seen order, triangles are
// grouped by node, and the query through the collision tree finds what a
// plain ray-triangle loop over the source finds, for 1,000 random rays on the
// sample map's collision.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"
#include "vtg/VtgCollision.h"

namespace {

namespace fs = std::filesystem;
using D3 = std::array<double, 3>;

// Unsetting VOSK_HEAP_SIZE keeps a value from the test runner's environment out of the tool's run.
testutil::CommandResult Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

class CollisionImport : public ScratchFolderTest {
 protected:
  CollisionImport() : ScratchFolderTest("collisionimport") {}
};

// The material library lists ground, puddle, wall, while the faces use wall, ground, puddle. The
// two orders differ on purpose, so the name checks can tell first use in the faces from the order
// of the library.
TEST_F(CollisionImport, MaterialsNameTheAttributesInFirstSeenOrder) {
  std::ofstream(dir_ / "c.mtl") << "newmtl TH_GROUND\nnewmtl TH_PUDDLE\nnewmtl TH_WALL\n";
  // Node A: a wall, then ground; node B: ground again, then a puddle.
  std::ofstream(dir_ / "c.obj") << "mtllib c.mtl\n"
                                   "o A\nv 0 0 0\nv 0 0 4\nv 0 4 0\nusemtl TH_WALL\nf 1 3 2\n"
                                   "v 0 0 0\nv 4 0 0\nv 0 0 4\nusemtl TH_GROUND\nf 4 5 6\n"
                                   "o B\nv 10 0 0\nv 14 0 0\nv 10 0 4\nusemtl TH_GROUND\nf 7 8 9\n"
                                   "v 20 0 0\nv 24 0 0\nv 20 0 4\nusemtl TH_PUDDLE\nf 10 11 12\n";
  const std::string vtc = (dir_ / "c.vtc").string();
  // With --up none the coordinates arrive as written, which is why the expected hit points below
  // can be read straight off the OBJ.
  const auto r = Tool("collision import " + (dir_ / "c.obj").string() + " " + vtc + " --up none");
  ASSERT_EQ(r.status, 0) << r.out;

  std::ifstream in(vtc, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  // The file is used in place: the VtgCollision pointer points into this buffer, so the buffer has
  // to outlive each call on it. An array new of bytes is aligned for ordinary types, which the
  // cast relies on.
  std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
  std::memcpy(data.get(), bytes.data(), bytes.size());
  auto* file = reinterpret_cast<VtgCollision*>(data.get());
  // Check and then Relocate must both return 0 before names or groups are looked up; the ASSERTs
  // stop the test otherwise.
  ASSERT_EQ(VtgCollision__Check(file), 0);
  ASSERT_EQ(VtgCollision__Relocate(file, uint32_t(bytes.size())), 0);
  // Four usemtl lines give three names, because TH_GROUND in node A and in node B share one entry.
  ASSERT_EQ(VtgCollision__GetNameCount(file), 3u);
  EXPECT_STREQ(VtgCollision__GetName(file, 0), "TH_WALL");
  EXPECT_STREQ(VtgCollision__GetName(file, 1), "TH_GROUND");
  EXPECT_STREQ(VtgCollision__GetName(file, 2), "TH_PUDDLE");
  EXPECT_GE(VtgCollision__FindGroup(file, "A"), 0);
  EXPECT_GE(VtgCollision__FindGroup(file, "B"), 0);

  // Straight down (+y) onto each floor triangle from above, and into the wall from +x.
  const struct {
    // The ray is an origin and a direction; a hit prints distance, point and attribute name. From
    // (1, -5, 1) along +y the floor at y 0 is met after 5 units, at (1, 0, 1).
    std::string ray, want;
  } cases[] = {
      {"ray 1 -5 1 0 1 0", "hit 5.00000 1.00000 0.00000 1.00000 TH_GROUND"},
      {"ray 21 -5 1 0 1 0", "hit 5.00000 21.00000 0.00000 1.00000 TH_PUDDLE"},
      {"ray 5 1 1 -1 0 0", "hit 5.00000 0.00000 1.00000 1.00000 TH_WALL"},
      {"ray 1 5 1 0 -1 0", "none"},  // from below: floors are solid from above only
      {"ray 30 -5 1 0 1 0", "none"},
  };
  for (const auto& c : cases) {
    const auto q = Tool("collision query " + vtc + " " + c.ray);
    // A miss is an answer, not a failure, so "none" also comes with status 0.
    EXPECT_EQ(q.status, 0);
    EXPECT_EQ(q.out, c.want + "\n") << c.ray;
  }
}

// The sample map's collision source, read apart from the importer.
struct Triangle {
  // The corner order is kept from the face line, since the winding decides which side is solid.
  D3 a, b, c;
  std::string material;
};

// Handles only v, usemtl and f lines and skips the rest, node names included, since the comparison
// needs just positions and materials.
std::vector<Triangle> ReadObj(const fs::path& path) {
  std::vector<D3> v;
  std::vector<Triangle> out;
  std::string material, line;
  std::ifstream in(path);
  while (std::getline(in, line)) {
    std::istringstream s(line);
    std::string kind;
    s >> kind;
    if (kind == "v") {
      D3 p;
      s >> p[0] >> p[1] >> p[2];
      v.push_back(p);
    } else if (kind == "usemtl") {
      // The material stays in force for the faces that follow, until the next usemtl.
      s >> material;
    } else if (kind == "f") {
      // A corner such as "12/5/3" is cut at the first slash and made zero-based, giving 11.
      // Without a slash, find returns npos and substr keeps the whole text.
      std::vector<size_t> idx;
      std::string corner;
      while (s >> corner) idx.push_back(std::stoul(corner.substr(0, corner.find('/'))) - 1);
      // Splits a polygon into a fan around its first corner: corners 0 1 2 3 give triangles 0 1 2
      // and 0 2 3.
      for (size_t k = 1; k + 1 < idx.size(); ++k) out.push_back({v[idx[0]], v[idx[k]], v[idx[k + 1]], material});
    }
  }
  return out;
}

D3 Sub(const D3& a, const D3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
D3 Cross(const D3& a, const D3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const D3& a, const D3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

struct Nearest {
  // Stays infinite when nothing is hit, which the caller tests with isfinite.
  double t = INFINITY;
  std::string name;
  bool borderline = false;  // a triangle edge, a grazing angle or a tie decides it
};

// Every triangle against the ray; a face is solid from the side its winding faces.
Nearest BruteForce(const std::vector<Triangle>& tris, const D3& o, const D3& d) {
  Nearest best;
  double second = INFINITY;
  for (const Triangle& t : tris) {
    const D3 e1 = Sub(t.b, t.a), e2 = Sub(t.c, t.a), n = Cross(e1, e2);
    // With d of unit length this is the cosine between ray and normal, negative when the ray meets
    // the front. The floor (0,0,0), (4,0,0), (0,0,4) has normal (0,-16,0), so a ray along +y gives
    // -1 and counts, while one along -y gives 1 and is skipped.
    const double facing = Dot(d, n) / std::sqrt(Dot(n, n));
    if (facing >= 0) continue;
    // Möller-Trumbore intersection: u and v are the weights of corners b and c, and dist is the
    // distance along the ray.
    const D3 p = Cross(d, e2);
    const double det = Dot(e1, p);
    const D3 s = Sub(o, t.a);
    const double u = Dot(s, p) / det;
    const D3 q = Cross(s, e1);
    const double v = Dot(d, q) / det, dist = Dot(e2, q) / det;
    const double slack = 1e-3;
    // Lets through points slightly outside the triangle, so that a near miss is recorded and then
    // marked borderline. With u = -0.0005 the triangle passes here but fails the stricter test for
    // inside.
    if (dist < 0 || u < -slack || v < -slack || u + v > 1 + slack) continue;
    const bool inside = u > slack && v > slack && u + v < 1 - slack && facing < -1e-3;
    if (dist < best.t) {
      // The former nearest becomes the runner-up, which the tie test after the loop needs.
      second = best.t;
      best.t = dist;
      best.name = t.material;
      best.borderline = !inside;
    } else if (dist < second) {
      second = dist;
    }
  }
  // Two hits less than 0.001 apart could go either way. With one hit the difference is infinite,
  // and with none it is NaN; both compare false, so a clear miss is not marked borderline.
  if (second - best.t < 1e-3) best.borderline = true;
  return best;
}

TEST_F(CollisionImport, QueryAgreesWithEveryTriangleOnTheSampleMap) {
  const fs::path source = fs::path(VOSK_SOURCE_DIR) / "data/sample/field/m000/main_map.obj";
  const std::vector<Triangle> tris = ReadObj(source);
  // Guards against a source that is missing or hardly read, with which the comparison would mean
  // little.
  ASSERT_GT(tris.size(), 500u);
  const std::string vtc = (dir_ / "main_map.vtc").string();
  const auto r = Tool("collision import " + source.string() + " " + vtc + " --up none");
  ASSERT_EQ(r.status, 0) << r.out;

  std::mt19937 rng(42);
  // +y points down, so the negative y range starts the rays above height 0.
  std::uniform_real_distribution<double> x(-95, 320), y(-70, -0.5), z(280, 695), n(-1, 1);
  std::vector<std::pair<D3, D3>> rays;
  std::ostringstream args;
  // Nine significant digits are enough to give a float back exactly when it is read again.
  args.precision(9);
  while (rays.size() < 1000) {
    D3 d = {n(rng), n(rng), n(rng)};
    const double len = std::sqrt(Dot(d, d));
    // Keeping only vectors within the unit ball spreads directions evenly; normalizing the whole
    // cube would favour its corners. (0.9, 0.9, 0) has length 1.27 and is drawn again. Very short
    // vectors are dropped as well.
    if (len < 0.1 || len > 1) continue;
    d = {d[0] / len, d[1] / len, d[2] / len};
    // Origins and directions as the tool reads them, in single precision.
    const D3 o = {double(float(x(rng))), double(float(y(rng))), double(float(z(rng)))};
    // Rounded to float so that BruteForce works with the same numbers the tool receives.
    for (double& c : d) c = double(float(c));
    rays.emplace_back(o, d);
    args << " ray " << float(o[0]) << ' ' << float(o[1]) << ' ' << float(o[2]) << ' ' << float(d[0]) << ' '
         << float(d[1]) << ' ' << float(d[2]);
  }
  // All the rays go into one command, and the tool answers with one line per ray in the order
  // given.
  const auto q = Tool("collision query " + vtc + args.str());
  ASSERT_EQ(q.status, 0) << q.out.substr(0, 400);
  std::istringstream lines(q.out);
  size_t compared = 0, hits = 0;
  for (size_t i = 0; i < rays.size(); ++i) {
    std::string line;
    // The line is read before a borderline ray is skipped, otherwise answers and rays would fall
    // out of step.
    ASSERT_TRUE(std::getline(lines, line)) << "ray " << i;
    const Nearest want = BruteForce(tris, rays[i].first, rays[i].second);
    if (want.borderline) continue;
    ++compared;
    if (!std::isfinite(want.t)) {
      EXPECT_EQ(line, "none") << "ray " << i;
      continue;
    }
    ++hits;
    std::istringstream s(line);
    std::string word, name;
    double t, px, py, pz;
    s >> word >> t >> px >> py >> pz >> name;
    EXPECT_EQ(word, "hit") << "ray " << i << ": " << line;
    // The tolerance is 0.001 up to distance 1 and grows with distance beyond it: at 200 it is 0.2.
    EXPECT_NEAR(t, want.t, 1e-3 * std::max(1.0, want.t)) << "ray " << i;
    EXPECT_EQ(name, want.name) << "ray " << i;
  }
  // At most 49 of the 1,000 rays may be set aside as borderline, so the skip cannot hollow out the
  // test.
  EXPECT_GT(compared, 950u);
  EXPECT_GT(hits, 500u);
  EXPECT_LT(hits, compared) << "some rays must miss";
}

}  // namespace
