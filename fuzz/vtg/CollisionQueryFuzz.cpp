// Collision relocation followed by every query kind with shapes taken from
// the input, plain and with scale handling, reading attributes of each hit.
#include <cstring>

#include "core/CMHeapMng.h"
#include "vtg/VtgCollide.h"

namespace {

int OnHit(VtgCollisionQuery *q, uint32_t, const VtgCollisionTriangle *tri, const VtgVector *vertices,
          const VtgVector *, const VtgVector *b)
{
    float out[5];
    VtgCollide__InterpolateAttributes(out, q, tri, vertices, b, b);
    return 1;
}

int OnNode(VtgCollisionQuery *, const VtgCollisionBoxNode *, const VtgVector *, const VtgVector *, uint32_t)
{
    return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(VtgCollision) + 32 || size > (1u << 20)) return 0;
    // The last 32 bytes are the query shape; the rest is the file.
    size_t fileSize = size - 32;
    alignas(16) VtgVector shape[2];
    std::memcpy(shape, data + fileSize, 32);
    auto *p = static_cast<uint8_t *>(GetHeapMng()->Alloc(uint32_t(fileSize), 16, 1));
    if (!p) return 0;
    std::memcpy(p, data, fileSize);
    auto *c = reinterpret_cast<VtgCollision *>(p);
    if (c->state != 0 && VtgCollision__Relocate(c, uint32_t(fileSize)) == 0 && c->state == 0) {
        using Query = int (*)(VtgCollisionQuery *, const VtgVector *, const VtgMatrix *);
        const Query queries[] = {VtgCollide__QuerySphere,        VtgCollide__QueryLine,         VtgCollide__QueryRay,
                                 VtgCollide__QuerySegment,       VtgCollide__QueryThickLine,    VtgCollide__QueryThickRay,
                                 VtgCollide__QueryThickSegment,  VtgCollide__QuerySweptSphere,  VtgCollide__QuerySweptSphereRay};
        VtgMatrix scaled;
        VtgMath__MtxIdentity(&scaled);
        scaled.col[0].x = 2.0f;
        scaled.col[2].z = 0.0f;   // a flattened axis must not divide by zero
        VtgCollisionQuery q;
        q.collision = c;
        q.hit = OnHit;
        q.node = OnNode;
        q.testAll = 1;
        for (uint8_t scaleMode : {0, 1}) {
            VtgCollide__SetScaleMode(scaleMode);
            for (Query query : queries) {
                query(&q, shape, VtgMath__GetIdentityMatrix());
                query(&q, shape, &scaled);
            }
        }
        VtgCollide__SetScaleMode(0);
        VtgCollision__Unrelocate(c, uint32_t(fileSize));
    }
    GetHeapMng()->Free(p);
    return 0;
}
