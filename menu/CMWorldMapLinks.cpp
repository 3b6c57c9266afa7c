// The world map's field links and the fieldless package load.
#include "menu/CMWorldMapLinks.h"

#include <cstdio>
#include <cstring>

#include "core/FillHook.h"
#include "graphics/CMPackage.h"
#include "graphics/CMPictureList.h"

namespace {

// One world map exists at a time; its own picture list goes with it.
CMPackage* g_diskPackage = nullptr;
CMPictureList* g_diskPictures = nullptr;

CMWorldMapLinks Filled(CMWorldMapLinks l) {
  FillHook(l.mapNumber, +[] { return int32_t{-1}; });
  FillHook(l.playerPosition, +[](float*, float*) { return false; });
  // The two package hooks are replaced as a pair, so a package is never loaded by one side and
  // released by the other. Binding only one of them gives the disc versions of both.
  if (!l.loadPackage || !l.releasePackage) {
    l.loadPackage = LoadWorldMapPackageFromDisc;
    l.releasePackage = ReleaseWorldMapPackageFromDisc;
  }
  FillHook(l.viewMatrix, +[]() -> const VtgMatrix* { return nullptr; });
  return l;
}

CMWorldMapLinks g_links = Filled({});

}  // namespace

void BindWorldMapLinks(const CMWorldMapLinks& links) { g_links = Filled(links); }
const CMWorldMapLinks& GetWorldMapLinks() { return g_links; }

CMPackage* LoadWorldMapPackageFromDisc(const char* path, CMPictureList** pictures) {
  if (pictures) *pictures = nullptr;
  // The held package goes before the path is even checked, so a failed load also leaves nothing
  // held.
  ReleaseWorldMapPackageFromDisc(g_diskPackage);
  const char* dot = path ? std::strrchr(path, '.') : nullptr;
  if (!dot) return nullptr;
  char twin[96];
  const int stem = static_cast<int>(dot - path);
  // "map/a.bin" becomes "map/a_tex.bin". snprintf returns the full length wanted, so a twin of 95
  // characters fits with its terminator and one of 96 is refused rather than cut short.
  if (std::snprintf(twin, sizeof twin, "%.*s_tex%s", stem, path, dot) >= static_cast<int>(sizeof twin)) return nullptr;
  auto* package = new CMPackage(twin, nullptr);
  if (!package->GetRoot()) {
    delete package;
    return nullptr;
  }
  auto* list = new CMPictureList;
  list->LoadPackage(package);
  CMPictureList::PublishTextures();
  g_diskPackage = package, g_diskPictures = list;
  if (pictures) *pictures = list;
  return package;
}

void ReleaseWorldMapPackageFromDisc(CMPackage* package) {
  // Null, a package from elsewhere or a second release of the same one does nothing.
  if (!package || package != g_diskPackage) return;
  delete g_diskPictures;
  delete g_diskPackage;
  g_diskPictures = nullptr, g_diskPackage = nullptr;
  CMPictureList::PublishTextures();
}
