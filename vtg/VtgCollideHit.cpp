// Collision kernel: where lines, rays and segments enter and leave
// spheres, cylinders and capsules; the axis frame; barycentric weights and
// the triangle attribute reader.
#include "vtg/VtgCollide.h"

#include <cmath>
#include <initializer_list>

#include "vtg/VtgCollideLocal.h"

using namespace vtgcollide;

namespace vtgcollide {

int RangeRules(int r, float tIn, float tOut, bool segment)
{
    // An exit behind the origin means the whole shape is behind it.
    if (!r || tOut < 0.0f) return 0;
    // An origin inside the shape has no entry point on the primitive, yet the hit stands because
    // the line bit stays. For a segment, tIn = -0.5 and tOut = 2 turn 0x111 into 0x100.
    if (tIn < 0.0f) r &= ~kVtgRangeEntry;
    if (segment) {
        if (tIn > 1.0f) return 0;
        if (tOut > 1.0f) r &= ~kVtgRangeExit;
    }
    return r;
}

}  // namespace vtgcollide

namespace {

void Sorted(float a, float b, float *tIn, float *tOut)
{
    *tIn = a < b ? a : b;
    *tOut = a < b ? b : a;
}

// Cylinder and capsule variants write their outputs only after the rules.
template <class F>
int Ruled(F line, bool segment, float *tIn, float *tOut)
{
    // Temporaries keep the caller's values untouched on a miss. The rules also need both numbers
    // before anything is reported.
    float a = 0.0f, b = 0.0f;
    int r = line(&a, &b);
    r = RangeRules(r, a, b, segment);
    if (r) *tIn = a, *tOut = b;
    return r;
}

// Up to two crossings, written scaled and sorted; 0x111 with two.
struct Crossings {
    float t[2];
    int n = 0;
    bool Full() const { return n == 2; }
    void Add(float v)
    {
        // A line meets a convex shape in at most two points, so further crossings are dropped.
        if (n < 2) t[n++] = v;
    }
    int Result(float k, float *tIn, float *tOut) const
    {
        // A single crossing counts as a miss. k turns distances along the normalised direction
        // into units of the caller's d: with d of length 4, distance 6 becomes t = 1.5.
        if (n < 2) return 0;
        Sorted(t[0] * k, t[1] * k, tIn, tOut);
        return kVtgRangeFull;
    }
};

// The frame of an axis: (u, v, w) coordinates of the direction d (normalised)
// and of o relative to base. False for a zero axis or direction.
struct AxisFrame {
    // D is the unit direction and p the origin, both in the axis frame with z along the axis. k is
    // one over the length of d, and L the length of the axis.
    VtgVector D, p;
    float k, L;
    bool Build(const VtgVector &o, const VtgVector &d, const VtgVector &base, const VtgVector &axis)
    {
        L = std::sqrt(Dot(axis, axis));
        float dl = std::sqrt(Dot(d, d));
        // Checked before either length is divided by.
        if (L == 0.0f || dl == 0.0f) return false;
        VtgVector w = Scale(axis, 1.0f / L), u, v;
        // The basis needs a unit axis, since v comes out as long as the axis it is given.
        VtgCollide__PerpendicularBasis(&u, &v, &w);
        k = 1.0f / dl;
        D = Scale({Dot(u, d), Dot(v, d), Dot(w, d), 0.0f}, k);
        VtgVector r = Sub(o, base);
        p = {Dot(u, r), Dot(v, r), Dot(w, r), 0.0f};
        return true;
    }
};

}  // namespace

int VtgCollide__LineSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn, float *tOut)
{
    VtgVector w = Sub(*sphere, *o);
    // Half-coefficient form of a*t^2 - 2*b*t + cc = 0. For d = (2,0,0) from the origin and a unit
    // sphere at (5,0,0): a = 4, b = 10, cc = 24 and the discriminant is 4, so t runs from 2 to 3,
    // which is x = 4 to 6.
    float a = Dot(*d, *d), b = Dot(w, *d), cc = Dot(w, w) - sphere->w * sphere->w;
    float disc = b * b - a * cc;
    // Rejects a zero direction and a negative discriminant before the root and the division. A
    // tangent line passes, with tIn equal to tOut.
    if (a <= 0.0f || disc < 0.0f) return 0;
    float root = std::sqrt(disc);
    *tIn = (b - root) / a;
    *tOut = (b + root) / a;
    return kVtgRangeFull;
}

int VtgCollide__RaySphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn, float *tOut)
{
    int r = VtgCollide__LineSphere(o, d, sphere, tIn, tOut);
    // Unlike the cylinder and capsule variants, the outputs already hold the line's values when
    // the rules reject the hit, so read them only on a non-zero result.
    return r ? RangeRules(r, *tIn, *tOut, false) : 0;
}

int VtgCollide__SegmentSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn, float *tOut)
{
    int r = VtgCollide__LineSphere(o, d, sphere, tIn, tOut);
    return r ? RangeRules(r, *tIn, *tOut, true) : 0;
}

int VtgCollide__ThickLineSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn,
                                float *tOut)
{
    // Moves the line's radius onto the sphere, leaving a thin line to test.
    VtgVector grown = With(*sphere, sphere->w + o->w);
    return VtgCollide__LineSphere(o, d, &grown, tIn, tOut);
}

int VtgCollide__ThickRaySphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn,
                               float *tOut)
{
    int r = VtgCollide__ThickLineSphere(o, d, sphere, tIn, tOut);
    return r ? RangeRules(r, *tIn, *tOut, false) : 0;
}

int VtgCollide__ThickSegmentSphere(const VtgVector *o, const VtgVector *d, const VtgVector *sphere, float *tIn,
                                   float *tOut)
{
    int r = VtgCollide__ThickLineSphere(o, d, sphere, tIn, tOut);
    return r ? RangeRules(r, *tIn, *tOut, true) : 0;
}

int VtgCollide__LineCylinder(const VtgVector *o, const VtgVector *d, const VtgVector *centre, const VtgVector *axis,
                             float *tIn, float *tOut, float length, float radius)
{
    AxisFrame f;
    if (!f.Build(*o, *d, *centre, *axis)) return 0;
    const VtgVector &D = f.D, &p = f.p;
    // The frame is based at the centre, so the caps lie at z = -H and z = +H.
    float H = length / 2.0f, r2 = radius * radius;
    // Coefficients of the wall equation A*s^2 + 2*B*s + C = 0, with the axial part left out.
    float A = D.x * D.x + D.y * D.y, B = p.x * D.x + p.y * D.y, C = p.x * p.x + p.y * p.y - r2;
    Crossings c;
    // Nearly along the axis A approaches zero and the wall equation cannot be divided by it.
    // Inside the radius, the line crosses both caps instead.
    if (1.0f - std::fabs(D.z) <= 0.0000001f) {
        if (p.x * p.x + p.y * p.y > r2) return 0;
        c.Add((p.z + H) * -1.0f / D.z);
        c.Add((p.z - H) * -1.0f / D.z);
    } else if (std::fabs(D.z) <= 0.0000001f) {
        // Nearly perpendicular to the axis the cap distances would divide by almost zero. The
        // height is constant, so one check against H replaces them.
        float disc = B * B - A * C;
        if (std::fabs(p.z) > H || disc < 0.0f) return 0;
        float root = std::sqrt(disc);
        c.Add((-B - root) / A);
        c.Add((-B + root) / A);
    } else {
        float c1 = (H - p.z) / D.z, c2 = (-H - p.z) / D.z;
        // A cap crossing counts only if its point lies within the radius.
        for (float s : {c1, c2}) {
            float x = p.x + s * D.x, y = p.y + s * D.y;
            if (x * x + y * y <= r2) c.Add(s);
        }
        // Wall crossings count between the two cap planes. With radius 1, H = 2, p = (-3,0,0) and
        // D = (0.6,0,0.8), the caps are at s = 2.5 and -2.5, while the wall is first met at about
        // 3.33, so the line passes above the cylinder.
        float disc = B * B - A * C, lo = c1 < c2 ? c1 : c2, hi = c1 < c2 ? c2 : c1;
        if (!c.Full() && disc >= 0.0f && A != 0.0f) {
            float root = std::sqrt(disc);
            for (float s : {(-B - root) / A, (-B + root) / A})
                if (s >= lo && s <= hi) c.Add(s);
        }
    }
    return c.Result(f.k, tIn, tOut);
}

int VtgCollide__LineCylinderSeg(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                                float *tIn, float *tOut)
{
    // Here the cylinder is given by its start, with the radius in w, while LineCylinder expects
    // the middle.
    VtgVector centre = At(*start, *axis, 0.5f);
    return VtgCollide__LineCylinder(o, d, &centre, axis, tIn, tOut, std::sqrt(Dot(*axis, *axis)), start->w);
}

int VtgCollide__RayCylinder(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                            float *tIn, float *tOut)
{
    return Ruled([&](float *a, float *b) { return VtgCollide__LineCylinderSeg(o, d, start, axis, a, b); }, false, tIn,
                 tOut);
}

int VtgCollide__SegmentCylinder(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                                float *tIn, float *tOut)
{
    return Ruled([&](float *a, float *b) { return VtgCollide__LineCylinderSeg(o, d, start, axis, a, b); }, true, tIn,
                 tOut);
}

int VtgCollide__LineCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                            float *tIn, float *tOut)
{
    AxisFrame f;
    if (!f.Build(*o, *d, *start, *axis)) {
        // A capsule without length is its start sphere.
        return Dot(*axis, *axis) == 0.0f ? VtgCollide__LineSphere(o, d, start, tIn, tOut) : 0;
    }
    const VtgVector &D = f.D, &p = f.p;
    // The frame is based at the capsule's start, so its straight part spans z = 0 to L, not -H to
    // H as in the cylinder.
    float L = f.L, r2 = start->w * start->w;
    float dl = 1.0f / f.k;
    if (std::fabs(D.z) >= 0.99999988f || dl < 0.0000001f) {
        // Squared half chord of an end sphere at the line's offset from the axis; negative means
        // the line passes outside the radius.
        float h2 = r2 - p.x * p.x - p.y * p.y, da = Dot(*d, *axis);
        if (h2 < 0.0f || da == 0.0f) return 0;
        float h = std::sqrt(h2);
        // Along the axis the capsule reaches from -h to L + h. With L = 4, radius 1, no offset and
        // p.z = -3, the line enters at distance 2 and leaves at 8. Against the axis the same two
        // ends are met with opposite signs.
        if (da > 0.0f)
            Sorted(-(p.z + h) * f.k, (L + h - p.z) * f.k, tIn, tOut);
        else
            Sorted((p.z - L - h) * f.k, (p.z + h) * f.k, tIn, tOut);
        return kVtgRangeFull;
    }
    auto axial = [&](float s) { return p.z + s * D.z; };
    float A = D.x * D.x + D.y * D.y, B = p.x * D.x + p.y * D.y, Q = p.x * p.x + p.y * p.y - r2;
    float disc = B * B - A * Q;
    // The end spheres lie inside the endless cylinder, so missing that misses the whole capsule.
    if (disc < 0.0f) return 0;
    Crossings c;
    // Touches the wall at one point, reported as both entry and exit. If that point is beyond the
    // straight part, the end spheres are tried instead.
    if (disc == 0.0f) {
        float s = -B / A;
        if (axial(s) >= 0.0f && axial(s) <= L) {
            *tIn = *tOut = s * f.k;
            return kVtgRangeFull;
        }
    } else {
        float root = std::sqrt(disc);
        // Wall crossings past either end belong to no surface of the capsule and are left to the
        // spheres.
        for (float s : {(-B - root) / A, (-B + root) / A})
            if (axial(s) >= 0.0f && axial(s) <= L) c.Add(s);
    }
    // The end spheres: centre P (axial <= 0), then P + a (axial >= L).
    float B1 = Dot(p, D), Q1 = Dot(p, p) - r2;
    // Linear and constant terms for both spheres. The second row shifts the origin by L along the
    // axis, which follows from the first without building another vector.
    float ends[2][2] = {{B1, Q1}, {B1 - D.z * L, Q1 + L * (L - 2.0f * p.z)}};
    for (int e = 0; e < 2 && !c.Full(); e++) {
        float Bs = ends[e][0], discS = Bs * Bs - ends[e][1];
        // Only the outer half of each sphere is surface; the inner half lies within the straight
        // part.
        auto onCap = [&](float s) { return e == 0 ? axial(s) <= 0.0f : axial(s) >= L; };
        if (discS > 0.0f) {
            float root = std::sqrt(discS);
            for (float s : {-Bs - root, -Bs + root})
                if (!c.Full() && onCap(s)) c.Add(s);
        } else if (discS == 0.0f && onCap(-Bs)) {
            c.Add(-Bs);
        }
    }
    // With fewer than two crossings this is a miss.
    return c.Result(f.k, tIn, tOut);
}

int VtgCollide__RayCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                           float *tIn, float *tOut)
{
    return Ruled([&](float *a, float *b) { return VtgCollide__LineCapsule(o, d, start, axis, a, b); }, false, tIn, tOut);
}

int VtgCollide__SegmentCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                               float *tIn, float *tOut)
{
    return Ruled([&](float *a, float *b) { return VtgCollide__LineCapsule(o, d, start, axis, a, b); }, true, tIn, tOut);
}

int VtgCollide__ThickLineCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start,
                                 const VtgVector *axis, float *tIn, float *tOut)
{
    // The line's radius goes to the capsule; the copy leaves the caller's start vector unchanged.
    VtgVector grown = With(*start, start->w + o->w);
    return VtgCollide__LineCapsule(o, d, &grown, axis, tIn, tOut);
}

int VtgCollide__ThickRayCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start, const VtgVector *axis,
                                float *tIn, float *tOut)
{
    VtgVector grown = With(*start, start->w + o->w);
    return VtgCollide__RayCapsule(o, d, &grown, axis, tIn, tOut);
}

int VtgCollide__ThickSegmentCapsule(const VtgVector *o, const VtgVector *d, const VtgVector *start,
                                    const VtgVector *axis, float *tIn, float *tOut)
{
    VtgVector grown = With(*start, start->w + o->w);
    return VtgCollide__SegmentCapsule(o, d, &grown, axis, tIn, tOut);
}

void VtgCollide__PerpendicularBasis(VtgVector *u, VtgVector *v, const VtgVector *axis)
{
    const VtgVector &a = *axis;
    VtgVector r;
    // Picks a pair of components that cannot both vanish for a non-zero axis. If x and z are zero
    // in this branch, y is zero as well, and the x direction stands in for the zero axis. The axis
    // (0,0,1) gives u = (-1,0,0) and v = (0,-1,0).
    if (std::fabs(a.y) <= std::fabs(a.x)) {
        float n = std::sqrt(a.x * a.x + a.z * a.z);
        r = n > 0.0f ? VtgVector{-a.z / n, 0.0f, a.x / n, 0.0f} : VtgVector{1.0f, 0.0f, 0.0f, 0.0f};
    } else {
        // Here |y| is larger than |x|, so y is not zero and neither is n.
        float n = std::sqrt(a.y * a.y + a.z * a.z);
        r = {0.0f, a.z / n, -a.y / n, 0.0f};
    }
    *u = r;
    *v = Cross(a, r);
}

void VtgCollide__Barycentric(VtgVector *weights, const VtgVector *vertices, const VtgCollisionTriangle *tri,
                             const VtgVector *point)
{
    VtgVector a[3];
    // Vertices relative to the point, so each pair spans the sub-triangle opposite the third
    // vertex.
    for (int i = 0; i < 3; i++) a[i] = Sub(Vertex(vertices, tri->v[i]), *point);
    auto area = [](const VtgVector &x, const VtgVector &y) {
        VtgVector c = Cross(x, y);
        return std::sqrt(Dot(c, c));
    };
    // Each value is twice an area, and the factor cancels in the ratio. A point on vertex 0 makes
    // a[0] zero, so A1 and A2 vanish and the weights are 1, 0, 0. Areas are unsigned, so a point
    // outside the triangle also gets non-negative weights.
    float A0 = area(a[1], a[2]), A1 = area(a[2], a[0]), A2 = area(a[0], a[1]), sum = A0 + A1 + A2;
    // A triangle shrunk to a point, or collinear with the given point, has no areas to compare, so
    // the vertices share equally.
    if (sum == 0.0f) {
        *weights = {1.0f / 3, 1.0f / 3, 1.0f / 3, 0.0f};
        return;
    }
    *weights = {A0 / sum, A1 / sum, A2 / sum, 0.0f};
}

int VtgCollide__InterpolateAttributes(float out[5], const VtgCollisionQuery *query, const VtgCollisionTriangle *tri,
                                      const VtgVector *vertices, const VtgVector *extra, const VtgVector *point)
{
    const VtgCollisionShape *shape = query->currentShape;
    // These early returns leave out untouched, whereas a returned kind of 0 further down comes
    // with cleared outputs.
    if (!shape || !shape->offset36) return 0;
    // Attribute records are 8 bytes: three 16-bit value indices, then a word whose bits 4 to 7
    // hold the kind.
    const uint8_t *record = guest::FromGuest<uint8_t>(shape->offset36 + tri->attribute * 8u, 8);
    const auto *file = reinterpret_cast<const uint8_t *>(query->collision);
    if (!record || !file) return 0;
    // The shift binds before the mask, so a word of 0x0025 gives kind 2.
    int kind = VtgRd16(record + 6) >> 4 & 0xF;
    VtgVector w;
    VtgCollide__Barycentric(&w, vertices, tri, point);
    const float weights[3] = {w.x, w.y, w.z};
    // Weighted sum of one float over the three corners. Values start 32 bytes into the file, so
    // index 3 with a stride of 20 and component 1 reads at 32 + 60 + 4 = 96. The copy avoids
    // relying on alignment.
    auto sum = [&](int component) {
        float s = 0.0f;
        for (int i = 0; i < 3; i++) {
            float v;
            std::memcpy(&v, file + 32 + VtgRd16(record + i * 2) * uint32_t(query->collision->attributeStride) +
                                component * 4, 4);
            s += v * weights[i];
        }
        return s;
    };
    // Clears all five first, so slots that a kind does not fill read as zero.
    for (int i = 0; i < 5; i++) out[i] = 0.0f;
    switch (kind) {
    case 1:
        // Kind 1 stores two values per corner; the other three come from extra, which no other
        // kind reads.
        out[0] = sum(0), out[1] = sum(1);
        out[2] = extra->x, out[3] = extra->y, out[4] = extra->z;
        break;
    case 2:
        // Kind 2 stores just three values, which land in slots 2 to 4 and leave the first two at
        // zero.
        for (int i = 0; i < 3; i++) out[2 + i] = sum(i);
        break;
    case 3:
        for (int i = 0; i < 5; i++) out[i] = sum(i);
        break;
    default: break;
    }
    // The raw four-bit kind goes back even when it is above 3, with the outputs still zero.
    return kind;
}
