// The fused span loop's entry points (see GeSpan.h) in each instruction set.
// GeSpanPart.inc holds them; the build compiles it once for each set and
// part, so the parts, which take minutes each under the sanitizers, build
// side by side.
#pragma once

#include "platform/ge/GeSpan.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define GE_SPAN_WIDE 1
#endif

namespace ge {

// The parts, each a few of the loops: a fused state's loops are chosen when
// it is built (see ChooseLoops() in GeSpan.cpp).
#define GE_SPAN_LOOPS                                                                   \
  void UntexturedRuns(const FusedSpan& f, const SpanRuns& r);    /* part 0 */           \
  void NearestRuns(const FusedSpan& f, const SpanRuns& r);       /* 1 */                \
  void LinearRuns(const FusedSpan& f, const SpanRuns& r);        /* 2: no fog */        \
  void FoggedLinearRuns(const FusedSpan& f, const SpanRuns& r);  /* 3 */                \
  void FigureRuns(const FusedSpan& f, const SpanRuns& r);        /* 4: FigureState() */ \
  void NearestSprites(const FusedSpan& f, const FusedSprite& s); /* 5 */                \
  void LinearSprites(const FusedSpan& f, const FusedSprite& s);  /* 6 */

namespace baseline {
GE_SPAN_LOOPS
}  // namespace baseline
#if defined(GE_SPAN_WIDE)
namespace avx2 {
GE_SPAN_LOOPS
}  // namespace avx2
// AVX-512's mask registers for the partial loads and stores (of depths
// too); the vectors stay eight lanes wide but in the figure loop.
namespace avx512 {
GE_SPAN_LOOPS
}  // namespace avx512
#endif
#undef GE_SPAN_LOOPS

}  // namespace ge
