// Inverse bilinear solving over a strip of quadrilateral cells: where a point
// lies across a cell between two polylines.
#pragma once

// The parameter t at which (px, py) lies on the line between the points at t
// on the edge (x0, y0)-(x1, y1) and on the edge (x2, y2)-(x3, y3); -1.0 when
// it lies outside 0..1, not a number when there is no real solution.
float SolveEdgeParameter(float px, float py, float x0, float y0, float x1, float y1, float x2, float y2,
                         float x3, float y3);

// count points per polyline give count - 1 cells; the first cell with t >= 0
// sets the offset of the point from the second polyline at t. Both outputs
// stay 0 when no cell holds the point.
void SolveInverseBilinear(float px, float py, int count, const float* x1s, const float* y1s, const float* x0s,
                          const float* y0s, float* dx, float* dy);
