// The holder's picture chain over packs loaded from a disc: the event pack's
// pictures head it, then the map pack's, then the resident pack's, and an
// event list left loaded across a map change still heads the new chain.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CMFileMng.h"
#include "core/CMSystemConfig.h"
#include "field/CMMapDataImp.h"
#include "graphics/CMLoadMng.h"
#include "graphics/CMPictureList.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "tests/common/ArchiveDisc.h"
#include "tools/writers/ArchiveWriter.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"

namespace {

std::vector<uint8_t> Pack(const char* name) {
  const std::vector<uint8_t> blob(64, 7);
  std::vector<uint8_t> package = writers::WritePackage({{9, name, blob, {}}});
  return writers::LzsEncode(package.data(), static_cast<uint32_t>(package.size()));
}

// Each companion's pictures: a list of its own, in load order.
std::vector<CMPictureList*> g_lists;
CMPictureList* MakeList(CMPackage*, int) {
  g_lists.push_back(new CMPictureList);
  return g_lists.back();
}
void FreeList(CMPictureList* list) { delete list; }

class MapDataPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = (std::filesystem::temp_directory_path() / ("vosk-mappics-" + std::to_string(::getpid()))).string();
    std::vector<writers::ArchiveFile> files;
    for (const char* base : {"mapdata/joutyu01", "mapdata/m010", "mapdata/m011", "eventpac/ev01"}) {
      files.push_back({std::string(base) + ".lzs", Pack("main")});
      files.push_back({std::string(base) + "_tex.lzs", Pack("tex")});
    }
    ASSERT_NO_FATAL_FAILURE(testutil::WriteArchiveDisc(root_, files));
    ASSERT_NO_FATAL_FAILURE(testutil::MountArchiveDisc(root_));
    CMSystemConfig::SetHostLanguage(0);
    g_lists.clear();
    SetLoadPictureHooks({MakeList, FreeList});
    mng_ = std::make_unique<CMLoadMngImp>();
  }
  void TearDown() override {
    mng_.reset();
    SetLoadPictureHooks({});
    CMSystemConfig::SetHostLanguage(-1);
    DestroyFileMng();
    hostfs::ClearDisc();
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void RunUntilIdle() {
    for (int i = 0; i < 400 && !(mng_->IsIdle() && i > 0); ++i) {
      mng_->Run();
      GetFileMng()->Service();
    }
  }
  std::string root_;
  std::unique_ptr<CMLoadMngImp> mng_;
};

TEST_F(MapDataPictures, AStaleEventListStillHeadsTheChainAfterAMapChange) {
  CMMapDataImp holder;
  holder.LoadMapPack(10, 0);
  RunUntilIdle();
  CMPictureList* resident = holder.GetResidentTask()->GetPictures();
  CMPictureList* map = holder.GetMapTask()->GetPictures();
  ASSERT_NE(resident, nullptr);
  ASSERT_NE(map, nullptr);
  EXPECT_EQ(holder.GetPictureChain(), map) << "no event pack: the map's list first";
  EXPECT_EQ(map->GetNext(), resident);

  ASSERT_TRUE(holder.TryLoadEventPack("ev01"));
  RunUntilIdle();
  CMPictureList* event = holder.GetEventTask()->GetPictures();
  ASSERT_NE(event, nullptr);
  EXPECT_EQ(holder.GetPictureChain(), event);
  EXPECT_EQ(event->GetNext(), map);

  // A map change that only replaces the map pack leaves the event task
  // loaded: its list still comes first, now before the new map's.
  holder.GetMapTask()->Reset();
  holder.LoadMapPack(11, 0);
  RunUntilIdle();
  EXPECT_STREQ(holder.GetEventPackName(), "");
  CMPictureList* next = holder.GetMapTask()->GetPictures();
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(holder.GetPictureChain(), event);
  EXPECT_EQ(event->GetNext(), next);
  EXPECT_EQ(next->GetNext(), resident);
  holder.ReleaseMapPacks();
  EXPECT_EQ(holder.GetEventTask()->GetPictures(), nullptr) << "the owners release it before a map change";
}

}  // namespace
