// A model whose materials a test set, finished with one rigid mesh of one
// surface drawn from a single node at the top of the tree.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ModelBuilder.h"
#include "tools/writers/VtgWriter.h"

namespace testutil {

inline std::vector<uint8_t> OneMeshModel(writers::ModelDesc d, const std::string& mesh, const writers::MeshSurface& s,
                                         const std::string& node = "root", bool attributes = false) {
  std::string error;
  EXPECT_TRUE(writers::AddMesh(d, {mesh, {s}, false, {}}, &error)) << error;
  d.nodes.push_back({node, -1, writers::Identity(), {{mesh, 0, {}}}, attributes});
  writers::FinishBounds(d);
  return writers::WriteModel(d);
}

}  // namespace testutil
