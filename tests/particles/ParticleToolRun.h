// vosktool particle run over a scene a test writes: the run's result and its
// output lines by what they begin with.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"

namespace ptest {

// The scene is written to the test temp folder as name, so names must differ
// between tests.
inline testutil::CommandResult RunScene(const std::string& name, const std::string& scene,
                                        const std::string& options) {
  const std::string path = testing::TempDir() + name;
  std::ofstream(path) << scene;
  return testutil::RunCommand(std::string(VOSKTOOL_PATH) + " particle run " + path + " " + options);
}

using testutil::LinesStarting;

}  // namespace ptest
