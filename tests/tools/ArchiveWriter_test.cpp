// The archive writer and lister: a tree goes in and comes back out, and a
// lister fed a damaged table ends with a message.
#include "tools/writers/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The three files cover a size of more than one sector (3,000 bytes), a small one and an empty
// one. Expected order is depth first: a folder comes before its contents, and mapdata/char/ is
// finished before joutyu01.lzs.
TEST(ArchiveWriter, ListsWhatWasBuiltWithChildrenConsecutive) {
  std::vector<writers::ArchiveFile> files = {{"mapdata/char/c001.bin", std::vector<uint8_t>(3000, 1)},
                                             {"mapdata/joutyu01.lzs", std::vector<uint8_t>(10, 2)},
                                             {"Title.tex", {}}};
  std::vector<uint8_t> img;
  std::string err;
  ASSERT_TRUE(writers::BuildArchive(files, &img, &err)) << err;
  EXPECT_EQ(img.size() % 2048, 0u);
  std::vector<writers::ArchiveListing> items;
  ASSERT_TRUE(writers::ListArchive(img, &items, &err)) << err;
  std::vector<std::string> paths;
  for (const auto& it : items) paths.push_back(it.path + (it.isDir ? "/" : ""));
  EXPECT_EQ(paths, (std::vector<std::string>{"mapdata/", "mapdata/char/", "mapdata/char/c001.bin", "mapdata/joutyu01.lzs",
                                             "Title.tex"}));
  for (const auto& it : items) {
    if (it.isDir) continue;
    const auto& want = std::find_if(files.begin(), files.end(), [&](const auto& f) { return f.path == it.path; })->data;
    // The size has to match before the bytes are compared, because std::equal takes its length
    // from want alone and would otherwise read on in the image.
    ASSERT_EQ(it.size, want.size()) << it.path;
    // This holds for the empty Title.tex too: an entry without bytes still gets a sector other
    // than 0.
    EXPECT_NE(it.sector, 0u) << it.path;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), img.begin() + it.sector * 2048)) << it.path;
  }
}

TEST(ArchiveWriter, ListerRefusesDamageAndEndsOnCycles) {
  std::vector<uint8_t> img;
  ASSERT_TRUE(writers::BuildArchive({{"a/b.bin", std::vector<uint8_t>(100, 7)}}, &img, nullptr));
  std::vector<writers::ArchiveListing> items;
  std::string err;
  auto cut = img;
  // The file's data starts at sector 1, byte 2048, so this cut keeps 50 of its 100 bytes.
  cut.resize(2048 + 50);  // the file's bytes run past the end
  EXPECT_FALSE(writers::ListArchive(cut, &items, &err));
  EXPECT_NE(err.find("past the end"), std::string::npos);
  // Directory "a" made its own only child.
  auto cyclic = img;
  // The entry at byte 16 is "a" itself, index 0. Its children now start at index 0 and number 1.
  cyclic[16 + 28] = 0;
  cyclic[16 + 30] = 1;
  items.clear();
  // A cycle is no error for the lister: it succeeds and gives the directory once instead of
  // descending again.
  EXPECT_TRUE(writers::ListArchive(cyclic, &items, &err));
  EXPECT_EQ(items.size(), 1u);
  EXPECT_FALSE(writers::ListArchive(std::vector<uint8_t>(10), &items, &err));
}

}  // namespace
