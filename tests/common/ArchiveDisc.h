// A disc folder made by a test: the game's archive holding the given files,
// where the file manager mounts it from (PSP_GAME/USRDIR/REZOZIZ.ODO), and
// the file manager over it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CMFileMng.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "tools/writers/ArchiveWriter.h"

namespace testutil {

// The folders are made as needed; a failure to build or write is the test's.
inline void WriteArchiveDisc(const std::string& root, const std::vector<writers::ArchiveFile>& files) {
  std::filesystem::create_directories(root + "/PSP_GAME/USRDIR");
  std::vector<uint8_t> archive;
  std::string err;
  ASSERT_TRUE(writers::BuildArchive(files, &archive, &err)) << err;
  ASSERT_TRUE(writers::WriteWholeFile(root + "/PSP_GAME/USRDIR/REZOZIZ.ODO", archive, &err)) << err;
}

// The file manager over the disc folder at root, mounted, on the free
// clock; a mount that fails is the test's.
inline void MountArchiveDisc(const std::string& root) {
  hosttime::SetClockMode(hosttime::ClockMode::kFree);
  hosttime::SetClockDriver();
  ASSERT_TRUE(hostfs::SetDisc(root));
  ASSERT_NE(CreateFileMng(kFileModeDisc), nullptr);
  ASSERT_EQ(GetFileMng()->Mount(), 1u);
}

}  // namespace testutil
