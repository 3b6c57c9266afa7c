// The sound tools run as a user would: a folder of the test's own for the
// files they read and write, and vosktool run as a child process.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/common/RunCommand.h"
#include "tools/writers/ArchiveWriter.h"

class ToolFolder : public ::testing::Test {
 protected:
  // folder: the name under the system's temporary folder.
  explicit ToolFolder(std::string folder) : folder_(std::move(folder)) {}
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / folder_;
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = (dir_ / name).string();
    std::string err;
    EXPECT_TRUE(writers::WriteWholeFile(path, bytes, &err)) << err;
    return path;
  }
  static testutil::CommandResult Tool(const std::string& args) {
    return testutil::RunCommand(std::string(VOSKTOOL_PATH) + " " + args);
  }
  std::filesystem::path dir_;

 private:
  std::string folder_;
};
