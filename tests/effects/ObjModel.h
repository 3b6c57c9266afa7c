// A model file the importer makes of an OBJ scene a test wrote, its y axis
// as written (down, as the game's).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/import/Import.h"

namespace etest2 {

inline bool ImportObjModel(const std::string& objPath, std::vector<uint8_t>* bytes,
                           std::vector<importer::Picture>* pictures, std::string* error, bool scrollLayers = false) {
  importer::Options options;
  options.upY = false;
  importer::Scene scene;
  return importer::LoadScene(objPath, options, &scene, error) &&
         importer::ImportModel(scene, bytes, pictures, error, nullptr, scrollLayers);
}

}  // namespace etest2
