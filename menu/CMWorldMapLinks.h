// What the world map asks of the field: the current map, the player's place,
// the package of its pictures and the view. menu/ sits above field/, but the
// start-up binds these so the pages run (and are tested) without a field;
// while nothing is bound there is no field, and the pictures come straight
// from the disc.
#pragma once

#include <cstdint>

class CMPackage;
class CMPictureList;
struct VtgMatrix;

struct CMWorldMapLinks {
  // The field's current map number; -1 without a field.
  int32_t (*mapNumber)() = nullptr;
  // The first player's world x and z; false without a player.
  bool (*playerPosition)(float* x, float* z) = nullptr;
  // Loads the pictures of the package at path (its "_tex" twin) and returns
  // the package that holds them, with their picture list in *pictures; null
  // when nothing loaded. release undoes it.
  CMPackage* (*loadPackage)(const char* path, CMPictureList** pictures) = nullptr;
  void (*releasePackage)(CMPackage* package) = nullptr;
  // The current camera's view matrix; null for none (identity).
  const VtgMatrix* (*viewMatrix)() = nullptr;
};

// Null hooks keep the fieldless answers.
void BindWorldMapLinks(const CMWorldMapLinks& links);
const CMWorldMapLinks& GetWorldMapLinks();

// The fieldless package load: the twin read from the disc into a picture
// list of its own, its textures published.
CMPackage* LoadWorldMapPackageFromDisc(const char* path, CMPictureList** pictures);
void ReleaseWorldMapPackageFromDisc(CMPackage* package);
