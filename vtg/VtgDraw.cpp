// The library's draw call for geometry that may cross the view: triangles go
// through the software clipper, everything the GE can draw as it is goes direct.
#include "vtg/VtgClip.h"
#include "vtg/VtgGe.h"

namespace {

// Weights (any weight format, whatever its count), morphing and through mode
// cannot be clipped here; nor can vertices without a position.
bool NeedsDirectDraw(uint32_t vtype) { return (vtype & 0x9DC600) != 0 || (vtype & 0x180) == 0; }

}  // namespace

uint32_t* VtgDraw__Prim(uint32_t* w, const VtgMatrix* clip, uint32_t primitive, uint32_t vtype, uint32_t count,
                        guest::GuestAddr indexAddr, guest::GuestAddr vertexAddr) {
    if (primitive > 6) return w;
    if ((primitive == 3 || primitive == 4) && !NeedsDirectDraw(vtype))
        return VtgClip__DrawTriangles(w, clip, primitive, vtype, count, indexAddr, vertexAddr);
    return VtgGe__DrawPrim(w, primitive, vtype, count, indexAddr, vertexAddr);
}
