// Polygons of five corners or more cut into triangles. The importer library
// cuts quads well but loses concave polygons past four corners (an L of six
// came out with triangles across its notch), so those are cut here first.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/import/Scene.h"

namespace importer {

// Index triples into corners covering the polygon they outline, each wound as
// the polygon is. Ear clipping in the polygon's own plane; budget counts the
// steps left for every polygon of a file, and once it runs out the rest of
// each polygon is cut as a fan from its first corner left.
std::vector<uint32_t> CutPolygon(const std::vector<P3>& corners, uint64_t* budget);

}  // namespace importer
