// The sample disc's resident pictures for the rendered menu tests, and the
// registry slot of a recorded sprite's texture set among them.
#pragma once

#include <filesystem>
#include <string>

#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"
#include "graphics/CMTexRegistry.h"
#include "tests/common/RecordingParticleMng.h"
#include "tests/menu/MenuWorld.h"

namespace menutest {

inline int32_t SampleSlotOf(uint16_t set, const void* pictures) {
  const RecordingParticleMng* mng = RecordingParticleMng::Current();
  return mng ? CMPictureList::FindSlotOrNone(static_cast<const CMPictureList*>(pictures), mng->TextureName(set)) : -1;
}

#ifdef VOSK_SAMPLE_FILES
// Process 6's pack of the built sample disc, copied onto the test disc and
// loaded with its pictures published.
inline void LoadSampleResidentPictures(CMPackage** package, CMPictureList** pictures) {
  const std::string to = TheWorld().usrdir + "/mapdata/joutyu01.lzs";
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(VOSK_SAMPLE_FILES "/mapdata/joutyu01.lzs", to,
                             std::filesystem::copy_options::overwrite_existing);
  *package = new CMPackage("mapdata/joutyu01.lzs", nullptr);
  *pictures = new CMPictureList;
  (*pictures)->LoadPackage(*package);
  if (CMTextureMng* textures = CMTextureMng::Get()) textures->PublishTable();
}
#endif

}  // namespace menutest
