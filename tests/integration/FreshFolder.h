// A test case's own empty folder below the test temporary folder: made, with
// the folder inside it the case needs, before each case and removed after.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

class FreshFolderTest : public ::testing::Test {
 protected:
  // "<tmp>/<prefix>-<pid>", and "-<case>" where one program's cases may run
  // side by side.
  FreshFolderTest(std::string prefix, std::string inside, bool perCase = false)
      : prefix_(std::move(prefix)), inside_(std::move(inside)), perCase_(perCase) {}

  void SetUp() override {
    std::string name = prefix_ + "-" + std::to_string(::getpid());
    if (perCase_) name += std::string("-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    folder_ = std::filesystem::path(::testing::TempDir()) / name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / inside_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path folder_;

 private:
  std::string prefix_, inside_;
  bool perCase_;
};
