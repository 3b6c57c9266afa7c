// Collision queries over collision files: the hit vectors of every query kind
// on one triangle, group and shape selection, callbacks that stop a walk,
// relocation details the queries rely on, and the tree against brute force.
#include "vtg/VtgCollide.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "VtgFileFixture.h"
#include "tools/writers/VtgCollisionWriter.h"

namespace {

using writers::CollisionFileDesc;
using writers::CollisionMeshDesc;

// The w component carries the radius for the round shapes and stays 0 for rays, segments and
// directions.
VtgVector V(float x, float y, float z, float w = 0) { return {x, y, z, w}; }
VtgVector With(const VtgVector &v, float w) { return {v.x, v.y, v.z, w}; }

// Holds copies of both vectors, so a hit can still be read after the callback that delivered it
// has returned.
struct Hit {
    uint32_t code;
    VtgVector a, b;
};

// Hit callback behind most of these tests. It relies on q->user pointing at a std::vector<Hit>.
// Its return value of 1 lets the walk go on and is added to the query's result, which is why one
// box and one hit make 2.
int Record(VtgCollisionQuery *q, uint32_t code, const VtgCollisionTriangle *, const VtgVector *, const VtgVector *a,
           const VtgVector *b)
{
    static_cast<std::vector<Hit> *>(q->user)->push_back({code, *a, *b});
    return 1;
}

// A right triangle in the plane z = 0. Its edge cross product (2,0,0) x (0,2,0) is (0,0,4), the
// normal that shows up unnormalised in the ray results. One-sided queries hit it when they come
// from negative z, travelling along the normal.
CollisionMeshDesc Triangle()
{
    CollisionMeshDesc m;
    m.vertices = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
    m.triangles = {{0, 1, 2, 0}};
    m.attribute = 5;
    return m;
}

// Groups 0..6 hold nothing, group 7 the triangle (once per shape asked for).
CollisionFileDesc Groups(int shapes = 1, uint8_t twoSided = 0)
{
    CollisionFileDesc d;
    d.twoSided = twoSided;
    // The empty groups give the triangle a non-zero group number, so a query that lost the group
    // index would report a wrong code.
    for (int i = 0; i < 7; i++) d.groups.push_back({"empty", 1, {}});
    d.groups.push_back({"floor", 1, std::vector<CollisionMeshDesc>(size_t(shapes), Triangle())});
    d.names = {"stone"};
    return d;
}

// Relocates a freshly written file in place and points a query at it. query.user holds the address
// of this object's own hits member, so a File has to stay where it was built; a copied or moved
// one would still record into the old object.
struct File {
    explicit File(const CollisionFileDesc &d) : copy(writers::WriteCollisionMesh(d))
    {
        // The result is stored instead of asserted, since a constructor cannot use ASSERT_EQ.
        // Tests check it before relying on the converted pointers.
        result = VtgCollision__Relocate(copy.As<VtgCollision>(), copy.size);
        query.collision = copy.As<VtgCollision>();
        query.hit = Record;
        query.user = &hits;
        // Takes the attribute filter out of play; the filter test sets this back to 0.
        query.testAll = 1;
    }
    GuestCopy copy;
    int result;
    VtgCollisionQuery query;
    std::vector<Hit> hits;
};

using Query = int (*)(VtgCollisionQuery *, const VtgVector *, const VtgMatrix *);

void ExpectVec(const VtgVector &got, const VtgVector &want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
    EXPECT_NEAR(got.w, want.w, 1e-5f) << what;
}

TEST(VtgCollideQuery, HitVectorsOnOneTriangle)
{
    // The group number sits in the upper 16 bits of a hit code: 7 << 16 is 0x70000. In the cases
    // below the low part is 3 for the face, 0 to 2 for a vertex, and 0x10 plus the edge number for
    // an edge, so 0x12 is the edge from vertex 2 back to vertex 0.
    const uint32_t g = 7 << 16;
    const VtgVector none = V(0, 0, 0);
    const struct {
        const char *what;
        Query query;
        // s0 is the start or centre, with the radius in w where there is one. s1 is the full
        // displacement, not an end point: a start at z = -1 with s1.z = 0.5 ends at z = -0.5,
        // short of the triangle, while the endless line through it still hits at parameter 2.
        VtgVector s0, s1;
        uint8_t twoSided;
        bool hit;
        uint32_t code;
        // For a ray, a is the raw normal with its dot product with the direction in w: 4 * 2 = 8.
        // For a sphere, a is the unit normal with the plane distance. b is the contact point; its
        // w is the parameter along a ray, the distance for a sphere on the face, but the squared
        // distance on a vertex or edge: 0.25 + 0.25 + 0.04 = 0.54 for the vertex case.
        VtgVector a, b;   // a unchecked when its w is NaN
    } cases[] = {
        {"ray", VtgCollide__QueryRay, V(0.2f, 0.2f, -1), V(0, 0, 2), 0, true, g | 3, V(0, 0, 4, 8), V(0.2f, 0.2f, 0, 0.5f)},
        {"ray from inside", VtgCollide__QueryRay, V(0.2f, 0.2f, 1), V(0, 0, -2), 0, false, 0, none, none},
        {"ray from inside, two-sided", VtgCollide__QueryRay, V(0.2f, 0.2f, 1), V(0, 0, -2), 1, true, g | 3,
         V(0, 0, 4, -8), V(0.2f, 0.2f, 0, 0.5f)},
        {"short segment", VtgCollide__QuerySegment, V(0.2f, 0.2f, -1), V(0, 0, 0.5f), 0, false, 0, none, none},
        {"its line", VtgCollide__QueryLine, V(0.2f, 0.2f, -1), V(0, 0, 0.5f), 0, true, g | 3, V(0, 0, 4, 2),
         V(0.2f, 0.2f, 0, 2)},
        {"sphere face", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 1), none, 0, true, g | 3, V(0, 0, 1, 0.5f),
         V(0.3f, 0.3f, 0, 0.5f)},
        {"sphere inside", VtgCollide__QuerySphere, V(0.3f, 0.3f, 0.5f, 1), none, 0, false, 0, none, none},
        {"sphere vertex", VtgCollide__QuerySphere, V(-0.5f, -0.5f, -0.2f, 1), none, 0, true, g | 0, V(0, 0, 1, 0.2f),
         V(0, 0, 0, 0.54f)},
        {"sphere edge 2", VtgCollide__QuerySphere, V(-0.5f, 0.3f, -0.2f, 1), none, 0, true, g | 0x12,
         V(0, 0, 1, 0.2f), V(0, 0.3f, 0, 0.29f)},
        {"sphere near q2", VtgCollide__QuerySphere, V(0.3f, 2.5f, -0.1f, 1), none, 0, true, g | 2, V(0, 0, 1, 0.1f),
         V(0, 2, 0, 0.35f)},
        {"thick segment face", VtgCollide__QueryThickSegment, V(0.3f, 0.3f, -1, 0.25f), V(0, 0, 2), 0, true, g | 3,
         V(0, 0, 1, 4), V(0.3f, 0.3f, 0, 0.5f)},
        {"thick segment edge 2", VtgCollide__QueryThickSegment, V(-0.2f, 0.5f, -1, 0.25f), V(0, 0, 2), 0, true,
         g | 0x12, V(0, 0, 4, 4), V(0, 0.5f, 0, 0.5f)},
        {"thick segment beside", VtgCollide__QueryThickSegment, V(-0.5f, 0.5f, -1, 0.25f), V(0, 0, 2), 0, false, 0,
         none, none},
        {"swept sphere face", VtgCollide__QuerySweptSphere, V(0.3f, 0.3f, -2, 0.5f), V(0, 0, 3), 0, true, g | 3,
         V(0, 0, 1, 1), V(0.3f, 0.3f, 0, 0.5f)},
    };
    // The two moving round shapes reach 0.5 differently. The thick segment runs from z = -1 to 1
    // and reports where its axis crosses the plane. The swept sphere starts at z = -2, moves 3 and
    // has radius 0.5, so it touches when its centre is at z = -0.5, after 1.5 / 3.
    for (const auto &c : cases) {
        // Built anew for each case, because two-sidedness is a property of the file and the hit
        // list has to start empty.
        File f(Groups(1, c.twoSided));
        ASSERT_EQ(f.result, 0);
        VtgVector shape[2] = {c.s0, c.s1};
        c.query(&f.query, shape, VtgMath__GetIdentityMatrix());
        // Has to be an ASSERT: hits[0] is read below and would be out of bounds on an empty list.
        ASSERT_EQ(f.hits.size(), c.hit ? 1u : 0u) << c.what;
        if (!c.hit) continue;
        EXPECT_EQ(f.hits[0].code, c.code) << c.what;
        ExpectVec(f.hits[0].a, c.a, c.what);
        ExpectVec(f.hits[0].b, c.b, c.what);
    }
}

// Group and shape tables whose first record is guest memory but whose last is
// not (a file moved after relocation) are read as none.
TEST(VtgCollideQuery, TablesRunningOutOfGuestMemoryAreSkipped)
{
    const VtgVector ray[2] = {V(0.2f, 0.2f, -1), V(0, 0, 2)};
    // The first address past guest memory. A table placed one record below it has a readable first
    // record, so checking only the start of the table would not be enough.
    const guest::GuestAddr end = guest::kRamBase + guest::RamSize();
    File f(Groups(2));
    ASSERT_EQ(f.result, 0);
    VtgCollisionGroup *floor = f.query.collision->groups.get() + 7;
    // Kept so the table can be put back, which shows that the same query object finds both shapes
    // again once the address is good.
    Ptr32<VtgCollisionShape> shapes = floor->shapes;
    floor->shapes.addr = end - sizeof(VtgCollisionShape);    // room for one of its two shapes
    VtgCollide__QueryRay(&f.query, ray, VtgMath__GetIdentityMatrix());
    EXPECT_TRUE(f.hits.empty());
    floor->shapes = shapes;
    VtgCollide__QueryRay(&f.query, ray, VtgMath__GetIdentityMatrix());
    EXPECT_EQ(f.hits.size(), 2u);
    f.hits.clear();
    // The query holds a const pointer, hence the cast. The address is not put back, as nothing
    // reads the file after this query.
    const_cast<VtgCollision *>(f.query.collision)->groups.addr = end - sizeof(VtgCollisionGroup);   // one of eight
    VtgCollide__QueryRay(&f.query, ray, VtgMath__GetIdentityMatrix());
    EXPECT_TRUE(f.hits.empty());
}

TEST(VtgCollideQuery, InstanceMatrixMovesTheQueryIntoLocalSpace)
{
    File f(Groups());
    VtgMatrix m;
    VtgMath__MtxIdentity(&m);
    m.col[3] = V(10, 0, 5, 1);
    // Taking off the translation (10, 0, 5) gives the local start (0.2, 0.2, -1). The direction is
    // not translated. The hit point expected below is in local space too, so a caller who wants
    // world coordinates has to transform it.
    VtgVector ray[2] = {V(10.2f, 0.2f, 4), V(0, 0, 2)};
    VtgCollide__QueryRay(&f.query, ray, &m);
    ASSERT_EQ(f.hits.size(), 1u);
    ExpectVec(f.hits[0].b, V(0.2f, 0.2f, 0, 0.5f), "local hit");
}

TEST(VtgCollideQuery, FilterGroupsAndMatrixIndices)
{
    VtgVector sphere[2] = {V(0.3f, 0.3f, -0.5f, 1), V(0, 0, 0)};
    {
        File f(Groups());
        f.query.testAll = 0;
        // The shape's attribute is 5. Filter 4 shares a bit with it and still must find nothing,
        // so a plain bit-mask overlap would fail here.
        f.query.filter = 4;
        VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix());
        EXPECT_TRUE(f.hits.empty());
        f.query.filter = 5;
        VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix());
        EXPECT_EQ(f.hits.size(), 1u);
    }
    {
        CollisionFileDesc d = Groups();
        d.groups[7].collidable = 0;
        File f(d);
        // A result of 0 means that not even the root box was counted: the group is skipped before
        // its tree is entered.
        EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), 0);
        EXPECT_TRUE(f.hits.empty());
    }
    {
        File f(Groups());
        VtgMatrix placed[1];
        VtgMath__MtxIdentity(&placed[0]);
        // One entry per group. 0xFFFF on group 7 means it has no matrix and the group is passed
        // over, while the empty groups can all share matrix 0.
        uint16_t index[8] = {0, 0, 0, 0, 0, 0, 0, 0xFFFF};
        f.query.groupMatrices = placed;
        f.query.groupMatrixIndices = index;
        EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), 0);
        EXPECT_TRUE(f.hits.empty());
        index[7] = 0;
        placed[0].col[3] = V(0, 0, 100, 1);   // the group moved away from the sphere
        // The group is now considered but its root box is missed, so the result is 0 for a
        // different reason than above.
        EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), 0);
        placed[0].col[3] = V(0, 0, 0, 1);
        EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), 2);   // the node + the hit
        EXPECT_EQ(f.hits.size(), 1u);
    }
}

// One query object asked one step after another keeps the last placement
// for the next step: each step must still answer as a fresh object does,
// whichever of the shape, its radius, the matrix or the scale mode changed.
TEST(VtgCollideQuery, AReusedQueryAnswersAsAFreshOne)
{
    File f(Groups());
    ASSERT_EQ(f.result, 0);
    VtgMatrix identity, moved, scaled;
    VtgMath__MtxIdentity(&identity);
    moved = identity;
    moved.col[3] = V(0, 0, -0.3f, 1);
    scaled = identity;
    // Only the three axis scales change; the last diagonal element stays 1. With the scale kept,
    // the centre z = -0.5 becomes -0.25 locally, within the radius 0.4. With the scales taken out
    // it stays 0.5 away and misses. The moved matrix gives -0.5 + 0.3 = -0.2, a hit.
    for (int i = 0; i < 3; i++) scaled.at(i, i) = 2.0f;
    const struct {
        const char *what;
        Query query;
        VtgVector s0, s1;
        const VtgMatrix *m;
        uint8_t scaleMode;
        size_t hits;
    } steps[] = {
        {"sphere", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 1), V(0, 0, 0), &identity, 0, 1},
        {"the same again", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 1), V(0, 0, 0), &identity, 0, 1},
        {"a smaller radius", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 0.4f), V(0, 0, 0), &identity, 0, 0},
        {"the matrix moved", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 0.4f), V(0, 0, 0), &moved, 0, 1},
        {"scaled, scales taken out", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 0.4f), V(0, 0, 0), &scaled, 1, 0},
        {"scaled, scales kept", VtgCollide__QuerySphere, V(0.3f, 0.3f, -0.5f, 0.4f), V(0, 0, 0), &scaled, 0, 1},
        {"a ray", VtgCollide__QueryRay, V(0.2f, 0.2f, -1), V(0, 0, 2), &identity, 0, 1},
        {"the ray turned away", VtgCollide__QueryRay, V(0.2f, 0.2f, -1), V(0, 0, -2), &identity, 0, 0},
        {"the ray moved", VtgCollide__QueryRay, V(0.2f, 0.2f, -1), V(0, 0, 2), &moved, 0, 1},
    };
    // The scale mode is global, not part of a query, so the value found here is put back after the
    // loop for the tests that follow.
    const uint8_t mode = VtgCollide__GetScaleMode();
    for (const auto &s : steps) {
        VtgCollide__SetScaleMode(s.scaleMode);
        const VtgVector shape[2] = {s.s0, s.s1};
        f.hits.clear();
        const int kept = s.query(&f.query, shape, s.m);
        // Copied because the fresh query records into the same vector.
        std::vector<Hit> keptHits = f.hits;
        f.hits.clear();
        // A new object for every step, so it has no earlier placement to draw on.
        VtgCollisionQuery fresh;
        fresh.collision = f.query.collision;
        fresh.hit = Record;
        fresh.user = &f.hits;
        fresh.testAll = 1;
        EXPECT_EQ(kept, s.query(&fresh, shape, s.m)) << s.what;
        ASSERT_EQ(keptHits.size(), f.hits.size()) << s.what;
        // Comparing the two queries alone would pass if both were wrong in the same way; the fixed
        // count rules that out.
        EXPECT_EQ(keptHits.size(), s.hits) << s.what;
        for (size_t i = 0; i < keptHits.size(); i++) {
            EXPECT_EQ(keptHits[i].code, f.hits[i].code) << s.what;
            // Bitwise, not within a tolerance: a kept placement has to give the very same floats
            // as one computed anew.
            EXPECT_EQ(std::memcmp(&keptHits[i].a, &f.hits[i].a, 16), 0) << s.what;
            EXPECT_EQ(std::memcmp(&keptHits[i].b, &f.hits[i].b, 16), 0) << s.what;
        }
    }
    VtgCollide__SetScaleMode(mode);
}

// Queries over many placements in turn, more than are kept at a time, the
// same matrices again in the other order: each answers for its own matrix.
// Near and far differ only in the translation, neighbours by a hair.
TEST(VtgCollideQuery, QueriesThroughManyMatricesInTurnAnswerForTheirOwn)
{
    File f(Groups());
    ASSERT_EQ(f.result, 0);
    std::vector<std::pair<VtgMatrix, size_t>> placements;
    // Twelve placements. With z = -0.3 the sphere's centre lies 0.2 from the triangle, inside its
    // radius of 0.4; with z = 5 it lies 5.5 away. Hits and misses alternate, so an answer taken
    // from a neighbouring matrix shows up as a wrong count.
    for (int k = 0; k < 6; k++)
        for (float z : {-0.3f, 5.0f}) {
            VtgMatrix m;
            VtgMath__MtxIdentity(&m);
            m.col[3] = V(0.001f * k, 0, z, 1);
            placements.push_back({m, z < 0 ? 1u : 0u});
        }
    const VtgVector sphere[2] = {V(0.3f, 0.3f, -0.5f, 0.4f), V(0, 0, 0)};
    for (int round = 0; round < 2; round++)
        for (size_t i = 0; i < placements.size(); i++) {
            // The second round runs backwards, so it starts with the matrix asked last and works
            // towards the ones asked longest ago.
            const auto &[m, hits] = placements[round ? placements.size() - 1 - i : i];
            f.hits.clear();
            VtgCollide__QuerySphere(&f.query, sphere, &m);
            EXPECT_EQ(f.hits.size(), hits) << "round " << round << " placement " << i;
        }
}

// A global because query.user is already taken by the hit list that Record fills.
const VtgCollisionShape *gStopAt = nullptr;

// Node callback: returning 0 stops the walk of the current shape. It depends on the query setting
// currentShape before the first box of each shape is reported.
int StopAtShape(VtgCollisionQuery *q, const VtgCollisionBoxNode *, const VtgVector *, const VtgVector *, uint32_t group)
{
    EXPECT_EQ(group, 7u);
    return q->currentShape != gStopAt;
}

// Refuses at the first hit, which turns the result of that shape into -1 whatever it had counted
// before.
int StopHits(VtgCollisionQuery *, uint32_t, const VtgCollisionTriangle *, const VtgVector *, const VtgVector *,
             const VtgVector *)
{
    return 0;
}

TEST(VtgCollideQuery, CallbacksStopOnlyTheShapeBeingWalked)
{
    File f(Groups(2));
    const auto *shapes = f.query.collision->groups.get()[7].shapes.get();
    gStopAt = &shapes[0];
    f.query.node = StopAtShape;
    VtgVector sphere[2] = {V(0.3f, 0.3f, -0.5f, 1), V(0, 0, 0)};
    // Shape 0 gives -1; shape 1 its node and its hit.
    EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), -1 + 2);
    EXPECT_EQ(f.hits.size(), 1u);
    // The pointer still names the last shape walked after the query returns.
    EXPECT_EQ(f.query.currentShape, &shapes[1]);

    f.query.node = nullptr;
    f.query.hit = StopHits;
    // Each of the two shapes is stopped at its hit and gives -1; the root boxes already counted
    // are dropped. Without a callback each shape gives 1 box + 1 hit, so the next query returns 4.
    EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), -2);
    f.query.hit = nullptr;   // every hit counts 1
    EXPECT_EQ(VtgCollide__QuerySphere(&f.query, sphere, VtgMath__GetIdentityMatrix()), 4);
}

TEST(VtgCollideQuery, RelocationFieldsTheQueriesRead)
{
    // All ones means none; a tree shared by two shapes converts once.
    std::vector<uint8_t> bytes = writers::WriteCollisionMesh(Groups(2));
    // The relocation changes this copy only; bytes keeps the file offsets that the converted
    // addresses are compared with.
    GuestCopy g(bytes);
    auto *c = g.As<VtgCollision>();
    uint32_t groups = c->groups.addr;
    // Before relocation these fields are offsets from the start of the file. A group record takes
    // 12 bytes with its shape table offset at 8; a shape record takes 48 with its tree offset at
    // 40.
    uint32_t shapes = VtgRd32(g.p + groups + 7 * 12 + 8);
    VtgWr32(g.p + shapes + 36, 0xFFFFFFFFu);
    // Points shape 1 at shape 0's tree, so relocation meets the same tree twice.
    VtgWr32(g.p + shapes + 48 + 40, VtgRd32(g.p + shapes + 40));
    ASSERT_EQ(VtgCollision__Relocate(c, g.size), 0);
    const VtgCollisionShape *s = c->groups.get()[7].shapes.get();
    EXPECT_EQ(s[0].offset36, 0u);
    EXPECT_EQ(s[0].tree.addr, s[1].tree.addr);
    // Subtracting the base has to give back the file offset. A second conversion would have added
    // the base again.
    EXPECT_EQ(s[0].tree.addr - guest::ToGuest(g.p), VtgRd32(bytes.data() + shapes + 40));
    std::vector<Hit> hits;
    VtgCollisionQuery q;
    q.collision = c;
    q.hit = Record;
    q.user = &hits;
    q.testAll = 1;
    VtgVector ray[2] = {V(0.2f, 0.2f, -1), V(0, 0, 2)};
    VtgCollide__QueryRay(&q, ray, VtgMath__GetIdentityMatrix());
    EXPECT_EQ(hits.size(), 2u);

    // A vertex index past the file is refused before anything is converted.
    CollisionFileDesc d = Groups();
    // The mesh has three vertices, so index 4000 reaches far beyond the file.
    d.groups[7].shapes[0].triangles[0][2] = 4000;
    GuestCopy bad(writers::WriteCollisionMesh(d));
    std::vector<uint8_t> original = bad.Bytes();
    EXPECT_EQ(VtgCollision__Relocate(bad.As<VtgCollision>(), bad.size), kVtgBadOffset);
    // A refused file has to be left byte for byte as it was, with no offset half converted.
    EXPECT_EQ(bad.Bytes(), original);
}

TEST(VtgCollideQuery, AttributesInterpolateAcrossTheTriangle)
{
    CollisionFileDesc d = Groups();
    d.attributeStride = 20;
    // Three records of five floats, matching the 20-byte stride: zeros for the first corner, 10 to
    // 50 for the second, 0 to 16 for the third.
    std::vector<float> values = {0, 0, 0, 0, 0, 10, 20, 30, 40, 50, 0, 4, 8, 12, 16};
    d.attributeValues.resize(values.size() * 4);
    std::memcpy(d.attributeValues.data(), values.data(), d.attributeValues.size());
    d.groups[7].shapes[0].attributeRecords = {{0, 1, 2, 3 << 4}};
    File f(d);
    ASSERT_EQ(f.result, 0);
    // Set by hand because no query runs here; the interpolation is called directly and needs to
    // know the shape.
    f.query.currentShape = &f.query.collision->groups.get()[7].shapes.get()[0];
    const auto *tree = f.query.currentShape->tree.get();
    // With a single triangle the root box is itself a leaf, so its children are triangles and not
    // boxes.
    const auto *tri = guest::FromGuest<VtgCollisionTriangle>(tree->children.addr);
    const auto *verts = guest::FromGuest<VtgVector>(f.query.currentShape->offset44);
    // (0.5, 0.5) is a quarter of the way along each leg of length 2, which leaves 0.5 for the
    // corner at the origin. The last value is then 50 * 0.25 + 16 * 0.25 = 16.5.
    VtgVector p = V(0.5f, 0.5f, 0), extra = V(7, 8, 9);
    float out[5];
    ASSERT_EQ(VtgCollide__InterpolateAttributes(out, &f.query, tri, verts, &extra, &p), 3);
    // Weights (0.5, 0.25, 0.25).
    EXPECT_NEAR(out[0], 10 * 0.25f + 0 * 0.25f, 1e-5f);
    EXPECT_NEAR(out[4], 50 * 0.25f + 16 * 0.25f, 1e-5f);
}

// An n x n grid of unit squares, two triangles each, its height a product of
// a sine and a cosine so that the tree's boxes differ.
CollisionMeshDesc BumpyGrid(int n, float kx, float ky)
{
    CollisionMeshDesc m;
    // Row by row, n + 1 vertices to a row, so vertex (x, y) has index y * (n + 1) + x. The
    // triangle loop below depends on this order.
    for (int y = 0; y <= n; y++)
        for (int x = 0; x <= n; x++) m.vertices.push_back({float(x), float(y), std::sin(x * kx) * std::cos(y * ky)});
    for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
            // The four corners of a square: a, b to its right, c one row up, e opposite a. The
            // 16-bit indices are enough here: the largest grid used, n = 24, has 625 vertices.
            uint16_t a = uint16_t(y * (n + 1) + x), b = uint16_t(a + 1), c = uint16_t(a + n + 1), e = uint16_t(c + 1);
            m.triangles.push_back({a, c, b, 0});
            m.triangles.push_back({b, c, e, 0});
        }
    return m;
}

// A bumpy grid: the query through the tree must find exactly what testing
// every triangle finds.
TEST(VtgCollideQuery, TreeFindsWhatEveryTriangleFinds)
{
    const int n = 16;
    const CollisionMeshDesc m = BumpyGrid(n, 0.7f, 0.5f);
    CollisionFileDesc d;
    d.groups = {{"ground", 1, {m}}};
    File f(d);
    ASSERT_EQ(f.result, 0);
    const VtgCollisionShape &shape = f.query.collision->groups.get()[0].shapes.get()[0];
    const auto *verts = guest::FromGuest<VtgVector>(shape.offset44);
    // A fixed seed, so a failing case number can be run again.
    std::mt19937 rng(7);
    // Positions reach one unit past the grid on each side, so shapes over the border and beside it
    // are tried as well.
    std::uniform_real_distribution<float> pos(-1, n + 1), h(-2, 2), r(0.1f, 1.5f);
    for (int i = 0; i < 100; i++) {
        VtgVector sphere[2] = {V(pos(rng), pos(rng), h(rng), r(rng)), V(0, 0, 0)};
        // Starts below the lowest possible point of the grid and ends above the highest, as the
        // heights stay within -1 to 1.
        VtgVector ray[2] = {V(pos(rng), pos(rng), -3), V(h(rng), h(rng), 6)};
        struct Kind {
            Query query;
            VtgTriangleTest test;
            const VtgVector *shape;
        } kinds[] = {{VtgCollide__QuerySphere, VtgCollide__SphereTriangle, sphere},
                     {VtgCollide__QuerySegment, VtgCollide__LineTriangleSegment, ray}};
        for (const Kind &k : kinds) {
            f.hits.clear();
            k.query(&f.query, k.shape, VtgMath__GetIdentityMatrix());
            size_t viaTree = f.hits.size();
            f.hits.clear();
            // Stands in for what the query sets up during its walk. The query used the identity
            // matrix, so the same shape can go straight to the triangle test without a transform.
            VtgTriangleContext ctx = {&f.query, nullptr, nullptr, verts, 0, 0};
            for (const auto &t : m.triangles) {
                VtgCollisionTriangle tri = {{t[0], t[1], t[2]}, t[3]};
                k.test(&ctx, &tri, k.shape);
            }
            // Only the counts are compared, since the tree may visit the triangles in another
            // order than the mesh lists them.
            EXPECT_EQ(viaTree, f.hits.size()) << "case " << i;
        }
    }
}

// The walk as the file describes it, one call per box: 1 for each box the
// shape enters plus the triangle tests' results below it.
int ReferenceWalk(VtgBoxTest box, VtgTriangleTest test, const VtgTriangleContext &ctx, const VtgVector *shape,
                  const VtgCollisionBoxNode *node, const VtgVector &centre, const VtgVector &extents)
{
    // Box tests take the start relative to the box centre. The centre's w has to be 0, or this
    // subtraction would change the radius held in shape[0].w.
    VtgVector rel = {shape[0].x - centre.x, shape[0].y - centre.y, shape[0].z - centre.z, shape[0].w - centre.w};
    if (!box(&rel, &shape[1], &extents)) return 0;
    // The low 15 bits are the number of children; the leaf flag is tested separately and decides
    // whether they are triangles or boxes.
    uint32_t count = node->count & 0x7FFF;
    int total = 1;
    if (node->count & kVtgBoxLeaf) {
        const auto *tris = guest::FromGuest<VtgCollisionTriangle>(node->children.addr, count);
        for (uint32_t i = 0; i < count; i++) total += test(&ctx, &tris[i], shape);
        return total;
    }
    const auto *children = guest::FromGuest<VtgCollisionBoxNode>(node->children.addr, count);
    for (uint32_t i = 0; i < count; i++) {
        // A child box is six bytes at offset 2 of its record: three signed centre offsets and
        // three half sizes, all in 127ths of the parent's extents. With a parent extent of 12, a
        // byte of 64 gives 12 * 64 / 127, about 6.05. A child can therefore only be decoded on the
        // way down from the root.
        const auto *b = reinterpret_cast<const uint8_t *>(&children[i]) + 2;
        VtgVector c = {centre.x + extents.x * (int8_t(b[0]) / 127.0f), centre.y + extents.y * (int8_t(b[1]) / 127.0f),
                       centre.z + extents.z * (int8_t(b[2]) / 127.0f), 0.0f};
        VtgVector e = {extents.x * (b[3] / 127.0f), extents.y * (b[4] / 127.0f), extents.z * (b[5] / 127.0f), 0.0f};
        total += ReferenceWalk(box, test, ctx, shape, &children[i], c, e);
    }
    return total;
}

// What a query returns counts the boxes entered and the hits, deep trees too.
TEST(VtgCollideQuery, TheWalkCountsTheBoxesItEnters)
{
    const int n = 24;
    const CollisionMeshDesc m = BumpyGrid(n, 0.9f, 0.4f);
    CollisionFileDesc d;
    d.groups = {{"ground", 1, {m}}};
    File f(d);
    ASSERT_EQ(f.result, 0);
    f.query.hit = nullptr;   // every hit counts 1
    const VtgCollisionShape &shape = f.query.collision->groups.get()[0].shapes.get()[0];
    const auto *bytes = reinterpret_cast<const uint8_t *>(&shape);
    VtgVector centre, extents;
    std::memcpy(&centre, bytes, 16);
    std::memcpy(&extents, bytes + 16, 16);
    // The root box is stored in full as the first 32 bytes of the shape. Its w components are
    // cleared so that the reference walk keeps the radius intact.
    centre.w = extents.w = 0.0f;
    VtgTriangleContext ctx = {&f.query, nullptr, nullptr, guest::FromGuest<VtgVector>(shape.offset44), 0, 0};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-2, n + 2), h(-2, 2), r(0.1f, 3.0f);
    for (int i = 0; i < 100; i++) {
        const VtgVector sphere[2] = {V(pos(rng), pos(rng), h(rng), r(rng)), V(0, 0, 0)};
        const VtgVector ray[2] = {V(pos(rng), pos(rng), -3), V(h(rng) * 4, h(rng) * 4, 6)};
        // Same path as the ray, with a radius between 0.05 and 1.5 put in w.
        const VtgVector thick[2] = {With(ray[0], r(rng) * 0.5f), ray[1]};
        const struct {
            const char *what;
            Query query;
            VtgBoxTest box;
            VtgTriangleTest test;
            const VtgVector *shape;
        } kinds[] = {
            {"sphere", VtgCollide__QuerySphere, VtgCollide__SphereBox, VtgCollide__SphereTriangle, sphere},
            {"ray", VtgCollide__QueryRay, VtgCollide__RayBox, VtgCollide__LineTriangleRay, ray},
            {"thick segment", VtgCollide__QueryThickSegment, VtgCollide__ThickSegmentBox,
             VtgCollide__ThickLineTriangleSegment, thick},
        };
        // Equal totals need the query to enter the same number of boxes as well as find the same
        // hits, so a walk that skips or adds a box fails even when its hits are right.
        for (const auto &k : kinds)
            EXPECT_EQ(k.query(&f.query, k.shape, VtgMath__GetIdentityMatrix()),
                      ReferenceWalk(k.box, k.test, ctx, k.shape, shape.tree.get(), centre, extents))
                << k.what << " " << i;
    }
}

}  // namespace
