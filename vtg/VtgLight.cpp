// Light sets: built in frame memory from a light description, emitted as the
// GE's four hardware lights (directional first, then point, then spot).
#include <algorithm>
#include <cmath>
#include <cstring>

#include "vtg/VtgContext.h"
#include "vtg/VtgGe.h"
#include "vtg/VtgRenderQueue.h"
#include "vtg/VtgState.h"

namespace {

// Copies a description's lights into frame memory and later turns a packet's set into GE light
// words. The setters normalize directions and work out the spot cone values once, which leaves
// colour scaling and word writing to the emit step. They allocate through the set's own context,
// so that has to be stored before a setter runs. Sets are compared by content, which lets packets
// with separate but alike sets share one material state.
constexpr uint32_t kHwLights = 4;

VtgContext* Ctx(VtgLightSet* set) { return set->context.get(); }

// Diffuse and specular colour and the light-on word.
uint32_t* EmitColorOn(uint32_t* w, uint32_t n, uint32_t rgba) {
    w = VtgGe__SetLightColor(w, n, /*component=*/2, rgba);
    w = VtgGe__SetLightColor(w, n, /*component=*/3, rgba);
    return VtgGe__EnableLight(w, n, 1);
}

// Point and spot lights fall off as L / distance, L the colour's RGB length.
float ReachScale(const VtgColor& c) {
    const VtgVector rgb{c.r, c.g, c.b, 0.0f};
    const float l = VtgMath__Vec3Length(&rgb);
    // A colour of (3, 4, 0) has length 5 and gives 0.2. The colour then goes out as (0.6, 0.8, 0)
    // with 0.2 as its linear attenuation, so at distance 10 it is multiplied by 1 / (0.2 x 10) =
    // 0.5. Black gives 0 instead of dividing by zero.
    return l > 0.0f ? 1.0f / l : 0.0f;
}

uint32_t ScaledColor(const VtgColor& c, float s) {
    VtgColor scaled;
    VtgMath__ColorScale(&scaled, &c, s);
    return VtgMath__ColorToRgba8888(&scaled);
}

// Three words per light: constant, linear and quadratic, so light 1 uses 0x7E to 0x80. The outer
// two are written as zero because values left by an earlier list would bend the pure 1 / distance
// falloff.
uint32_t* EmitAttenuation(uint32_t* w, uint32_t n, float linear) {
    *w++ = (0x7B + 3 * n) << 24;
    *w++ = VtgGe__CmdF(0x7C + 3 * n, linear);
    *w++ = (0x7D + 3 * n) << 24;
    return w;
}

}  // namespace

void VtgLight__InitDesc(VtgLightDesc* desc) { std::memset(static_cast<void*>(desc), 0, sizeof *desc); }

VtgLightSet* VtgLight__CreateSet(VtgContext* ctx, const VtgLightDesc* desc) {
    auto* set = VtgContext__AllocFrameAs<VtgLightSet>(ctx, 3);
    // Clearing comes first, since afterwards it would wipe what the setters stored. A null array
    // skips its setter even if its count is not zero.
    VtgLight__ClearSet(set);
    set->context = ctx;
    VtgLight__SetAmbient(set, &desc->ambient);
    if (desc->dirs) VtgLight__SetDirectional(set, desc->dirCount, desc->dirs.get());
    if (desc->points) VtgLight__SetPoint(set, desc->pointCount, desc->points.get());
    if (desc->spots) VtgLight__SetSpot(set, desc->spotCount, desc->spots.get());
    return set;
}

void VtgLight__ClearSet(VtgLightSet* set) { std::memset(static_cast<void*>(set), 0, 48); }

void VtgLight__SetAmbient(VtgLightSet* set, const VtgColor* ambient) { set->ambient = *ambient; }

void VtgLight__SetDirectional(VtgLightSet* set, uint32_t count, const VtgDirLight* lights) {
    auto* copy = VtgContext__AllocFrameAs<VtgDirLight>(Ctx(set), 2 * count);
    for (uint32_t i = 0; i < count; ++i) {
        // Normalized in the copy; the caller's array stays as it was and is not referred to
        // afterwards.
        VtgMath__Vec3Normalize(&copy[i].direction, &lights[i].direction);
        copy[i].color = lights[i].color;
    }
    set->dirCount = count;
    set->dirs = copy;
}

void VtgLight__SetPoint(VtgLightSet* set, uint32_t count, const VtgPointLight* lights) {
    auto* copy = VtgContext__AllocFrameAs<VtgPointLight>(Ctx(set), 2 * count);
    std::memcpy(static_cast<void*>(copy), lights, count * sizeof *copy);
    set->pointCount = count;
    set->points = copy;
}

void VtgLight__SetSpot(VtgLightSet* set, uint32_t count, const VtgSpotLight* lights) {
    auto* copy = VtgContext__AllocFrameAs<VtgSpotLightCopy>(Ctx(set), 4 * count);
    for (uint32_t i = 0; i < count; ++i) {
        const VtgSpotLight& in = lights[i];
        VtgSpotLightCopy& out = copy[i];
        out.position = in.position;
        VtgMath__Vec3Normalize(&out.direction, &in.direction);
        out.color = in.color;
        // The inner cone stays inside the outer one, so the exponent stays finite.
        const float outer = std::clamp(in.outer, 0.001f, 1.5697963f);
        // With outer 1.0 and inner 1.2 the inner angle becomes 0.95, and 1 / (0.582 - 0.540) makes
        // invConeWidth about 24.
        const float inner = std::min(std::clamp(in.inner, 0.001f, 1.5697963f), 0.95f * outer);
        const float co = std::cos(outer);
        out.cosOuter = co;
        out.invConeWidth = 1.0f / (std::cos(inner) - co);
        out.cosOuterSq = co * co;
        out.invSinOuter = 1.0f / std::sin(outer);
    }
    set->spotCount = count;
    set->spots = copy;
}

namespace {

template <class T>
bool SameLights(uint32_t n, const T* a, const T* b) {
    // The count must already be known to match on both sides, as one n sizes both reads. With n =
    // 0 the pointers don't matter, so null and non-null arrays are equal.
    return n == 0 || a == b || (a && b && std::memcmp(a, b, n * sizeof(T)) == 0);
}

}  // namespace

bool VtgLight__SameSet(const VtgLightSet* a, const VtgLightSet* b) {
    if (a == b) return true;
    if (!a || !b) return false;
    // A byte comparison: 0.0 and -0.0 differ. For the material state lookup a mismatch costs only
    // another state, never a wrong one.
    return std::memcmp(&a->ambient, &b->ambient, sizeof a->ambient) == 0 && a->dirCount == b->dirCount &&
           a->pointCount == b->pointCount && a->spotCount == b->spotCount &&
           SameLights(a->dirCount, a->dirs.get(), b->dirs.get()) &&
           SameLights(a->pointCount, a->points.get(), b->points.get()) &&
           SameLights(a->spotCount, a->spots.get(), b->spots.get());
}

uint32_t* VtgLight__Emit(uint32_t* w, VtgPacket* packet) {
    // One running light number for all three kinds. With 3 directional, 2 point and 1 spot light,
    // the directional ones take 0 to 2, the first point light takes 3, and the rest are dropped.
    uint32_t n = 0;
    if (VtgLightSet* set = packet->lights.get()) {
        const VtgDirLight* dirs = set->dirs.get();
        for (uint32_t i = 0; i < set->dirCount && n < kHwLights; ++i, ++n) {
            w = EmitColorOn(w, n, VtgMath__ColorToRgba8888(&dirs[i].color));
            w = VtgGe__SetLight(w, n, /*type=*/0, /*components=*/6, &dirs[i].direction);
        }
        const VtgPointLight* points = set->points.get();
        for (uint32_t i = 0; i < set->pointCount && n < kHwLights; ++i, ++n) {
            const float s = ReachScale(points[i].color);
            w = EmitColorOn(w, n, ScaledColor(points[i].color, s));
            w = VtgGe__SetLight(w, n, /*type=*/1, /*components=*/6, &points[i].position);
            w = EmitAttenuation(w, n, s);
        }
        const VtgSpotLightCopy* spots = set->spots.get();
        for (uint32_t i = 0; i < set->spotCount && n < kHwLights; ++i, ++n) {
            const VtgSpotLightCopy& l = spots[i];
            const float s = ReachScale(l.color);
            w = EmitColorOn(w, n, ScaledColor(l.color, s));
            w = VtgGe__SetLight(w, n, /*type=*/2, /*components=*/6, &l.position);
            VtgVector back;
            VtgMath__Vec4Neg(&back, &l.direction);
            // The exponent is the squared inverse cone width, so a narrower gap between inner and
            // outer angle gives a steeper edge: a width of 0.25 gives 16.
            w = VtgGe__SetSpotlight(w, n, &back, l.invConeWidth * l.invConeWidth, l.cosOuter);
            w = EmitAttenuation(w, n, s);
        }
    }
    // GE state outlives a list, so unused lights are switched off explicitly. A packet without a
    // set gets all four off.
    for (; n < kHwLights; ++n) w = VtgGe__EnableLight(w, n, 0);
    return w;
}

uint32_t* VtgLight__EmitAmbient(uint32_t* w, VtgPacket* packet) {
    const VtgLightSet* set = packet->lights.get();
    // Without a set no word is written and the ambient colour set earlier stays in force.
    if (!set) return w;
    return VtgGe__SetAmbientLight(w, VtgMath__ColorToRgba8888(&set->ambient));
}
