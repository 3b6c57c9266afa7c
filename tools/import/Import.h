// The importers: models, motions and collision files of the 3D library from
// what open modelling tools export (OBJ, glTF 2.0, Collada), through Scene.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/import/Scene.h"

namespace importer {

struct Options {
  bool upY = true;     // --up y (default) or --up none
  float scale = 1.0f;  // --scale
};

struct Picture {
  std::string name;  // the texture's name in the model, its file's stem
  std::vector<uint8_t> gim;
};

// Model file bytes and the pictures its textures need: pictures the file
// holds, or files of the formats stb_image reads found from the source's
// folder, resampled to power-of-two sides up to 512. What the import changed
// or left out (a resampled picture, a texture whose file is not there, drawn
// in its material's colour) is one line each in *notes. With scrollLayers
// every textured layer carries a texture offset the game may move (rivers,
// falls and seas scroll it).
bool ImportModel(const Scene& scene, std::vector<uint8_t>* model, std::vector<Picture>* pictures, std::string* error,
                 std::vector<std::string>* notes = nullptr, bool scrollLayers = false);
// One motion file per animation, named "<animation>.vtm".
bool ImportMotions(const Scene& scene, std::vector<std::pair<std::string, std::vector<uint8_t>>>* files,
                   std::string* error);
// Triangles grouped by node, one shape per mesh, material names as the
// attribute names in first-seen order.
bool ImportCollision(const Scene& scene, std::vector<uint8_t>* collision, std::string* error);

// Reads, orients and checks that the scene has triangles.
bool LoadScene(const std::string& path, const Options& options, Scene* scene, std::string* error);

}  // namespace importer
