// A folder of this test process's own under the system's temporary folder,
// removed when the process ends: every test case runs as a process of its
// own, so folders left behind pile up by the thousand.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

// "<tmp>/<prefix>-<pid>", not made here; removed with its contents at exit.
inline std::string ProcessTempDir(const std::string& prefix) {
  struct Made {
    pid_t owner = ::getpid();
    std::mutex lock;
    std::vector<std::filesystem::path> paths;
  };
  // Never destroyed: the exit handler runs after static destructors.
  static Made* made = [] {
    auto* m = new Made;
    std::atexit([] {
      // A forked child that exits must not take its parent's folders.
      if (::getpid() != made->owner) return;
      std::error_code ec;
      for (const auto& p : made->paths) std::filesystem::remove_all(p, ec);
    });
    return m;
  }();
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
  std::lock_guard<std::mutex> guard(made->lock);
  bool known = false;
  for (const auto& p : made->paths) known |= p == root;
  if (!known) made->paths.push_back(root);
  return root.string();
}
