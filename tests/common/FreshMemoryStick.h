// A memory stick folder of the test process's own, "<test temp>/<name>-<pid>",
// emptied and made the host's memory stick; `made` leaves it there empty,
// otherwise it is absent until the test makes it.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Files.h"

namespace testutil {

inline std::filesystem::path FreshMemoryStick(const std::string& name, bool made = true) {
  const std::filesystem::path root =
      std::filesystem::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(root);
  if (made) std::filesystem::create_directories(root);
  hostfs::SetMsRoot(root.string());
  return root;
}

}  // namespace testutil
