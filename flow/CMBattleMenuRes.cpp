/*
 * Opens the battle-menu package of the system language, loads and publishes its pictures, and
 * computes the view matrix from the fixed vectors whether or not the package was found.
 */
#include "flow/CMBattleMenuRes.h"

#include "core/CMSystemConfig.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"

namespace {

// Ordered by language index; FileForLanguage falls back to entry 0.
constexpr const char* kFiles[9] = {
    "battle/menuadd_tex.lzs",     "battle/menuadd_usa_tex.lzs", "battle/menuadd_chi_tex.lzs",
    "battle/menuadd_kor_tex.lzs", "battle/menuadd_bri_tex.lzs", "battle/menuadd_fra_tex.lzs",
    "battle/menuadd_ger_tex.lzs", "battle/menuadd_ita_tex.lzs", "battle/menuadd_spa_tex.lzs"};

}  // namespace

const char* CMBattleMenuRes::FileForLanguage(int language) {
  return kFiles[language >= 0 && language <= 8 ? language : 0];
}

CMBattleMenuRes::CMBattleMenuRes() {
  package = new CMPackage(FileForLanguage(GetSystemConfig()->GetLanguage()), nullptr);
  // A package without a root counts as missing, so package and pictures are either both set or
  // both null.
  if (package && package->GetRoot()) {
    pictures = new CMPictureList;
    pictures->LoadPackageVramReset(package);
    CMPictureList::PublishTextures();
  } else {
    // The file manager has named the missing file; the owners go on without
    // the pictures.
    delete package;
    package = nullptr;
  }
  VtgMath__MtxLookDir(&view, &eye, &lookDir, &up);
}

CMBattleMenuRes::~CMBattleMenuRes() {
  // The pictures go before the package they were loaded from.
  delete pictures;
  delete package;
}
