// Engine tests that run once on every span path, each instance named for
// its path.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/ge/GeSpan.h"

namespace getest {

inline auto EverySpanPath() {
  using ge::SpanPath;
  return ::testing::Values(SpanPath::kScalar, SpanPath::kBaseline, SpanPath::kAvx2, SpanPath::kAvx512);
}

inline std::string SpanPathName(const ::testing::TestParamInfo<ge::SpanPath>& i) {
  static const char* const kNames[] = {"Auto", "Scalar", "Baseline", "Avx2", "Avx512"};
  return kNames[static_cast<int>(i.param)];
}

}  // namespace getest
