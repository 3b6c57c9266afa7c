// The point routines the emission shapes share. Each builds a random point
// in a local frame whose "down" is +y and returns it turned by the align
// matrix (the full ball excepted: it looks the same in every orientation).
#pragma once

#include "vtg/VtgMath.h"

// On the rim, or inside the disc with the inner half stretched by 1.185.
VtgVector RandomPointOnRing(const VtgMatrix& m, bool onRim, float radius);
VtgVector RandomPointInCone(const VtgMatrix& m, bool onSurface, float radius, float height);
VtgVector RandomPointInCylinder(const VtgMatrix& m, bool onSurface, float radius, float height);
VtgVector RandomPointInBall(const VtgMatrix& m, bool half, bool onSurface, float radius);
// Inside the box, or on its -x, +x or -y face.
VtgVector RandomPointInBox(const VtgMatrix& m, bool onFaces, float sx, float sy, float sz);
VtgVector RandomPointOnSegment(const VtgVector& v, const VtgMatrix& m);
