// A modelling tool's scene as the importers see it: nodes, triangle meshes with
// their bones, materials and animations, every index checked, in seconds and
// in the game's axes once Orient has run.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/VtgWriter.h"

namespace importer {

using P2 = std::array<float, 2>;
using P3 = std::array<float, 3>;
using P4 = std::array<float, 4>;

struct SceneNode {
  std::string name;
  int32_t parent = -1;  // an earlier node, or -1
  writers::Matrix local = writers::Identity();
  std::vector<uint32_t> meshes;
};

struct SceneBone {
  uint32_t node = 0;
  writers::Matrix offset = writers::Identity();  // mesh space to the bone's
};

struct SceneMesh {
  uint32_t material = 0;
  std::vector<P3> positions, normals;  // normals empty or one per position
  std::vector<P2> uvs;                 // likewise
  std::vector<P4> colours;             // likewise
  std::vector<uint32_t> triangles;     // three indices each
  std::vector<SceneBone> bones;
  // Per vertex: up to four (bone, weight) pairs; empty without bones.
  std::vector<std::array<uint16_t, 4>> vertexBones;
  std::vector<P4> vertexWeights;
};

struct SceneMaterial {
  std::string name;
  P4 colour = {1, 1, 1, 1};
  std::string texture;  // as the file names it, or "*N" for images[N]; "" = none
  bool doubleSided = false;
};

// A picture the file itself holds (a glTF data URI or buffer, a Collada hex
// image): an image file's bytes, or RGBA texels when width and height are set.
// Empty when the file's picture was more than the importer reads.
struct SceneImage {
  std::string name;  // as the file names it, or ""
  std::vector<uint8_t> bytes;
  uint32_t width = 0, height = 0;
};

struct Key3 {
  double time;
  P3 value;
};
struct KeyQ {
  double time;
  P4 value;  // x, y, z, w
};
struct SceneChannel {
  uint32_t node = 0;
  std::vector<Key3> translation, scale;
  std::vector<KeyQ> rotation;
};
struct SceneAnimation {
  std::string name;
  double duration = 0;  // seconds
  std::vector<SceneChannel> channels;
};

struct Scene {
  std::vector<SceneNode> nodes;  // parents first
  std::vector<SceneMesh> meshes;
  std::vector<SceneMaterial> materials;
  std::vector<SceneAnimation> animations;
  std::vector<SceneImage> images;
  std::string folder;  // the source's folder, for textures
  std::string stem;    // the source's name without its extension, "" from memory
};

// Reads a file through the importer library. False with one message on a file
// it cannot read, an index out of range or a mesh over 65,535 vertices.
bool ReadScene(const std::string& path, Scene* scene, std::string* error);
// The same from memory; hint is the file's extension ("obj", "gltf", "dae").
bool ReadSceneFromMemory(const void* data, size_t size, const char* hint, Scene* scene, std::string* error);

// The game's world is y-down: a half turn about x, (x, y, z) to (x, -y, -z),
// unless upY is false, and positions and translations times scale.
void Orient(Scene& scene, bool upY, float scale);

// World matrices of the nodes.
std::vector<writers::Matrix> WorldMatrices(const Scene& scene);

}  // namespace importer
