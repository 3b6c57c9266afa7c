// Writers of the 3D library's files in their offset form: chunk trees, models
// (".vtr"), motions (".vtm") and collision files (".vtc").
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/writers/ImageBuilder.h"

namespace writers {

using Matrix = std::array<float, 16>;   // four columns
Matrix Identity();
Matrix Translation(float x, float y, float z);
Matrix Mul(const Matrix &a, const Matrix &b);

struct LayerDesc {
    std::string texture;        // "" = none
    uint32_t preset = 2;
    bool uvTransform = false;
    bool hasColour = false;     // a material colour (the layer's colour parameter)
    std::array<float, 4> colour = {1, 1, 1, 1};
    uint8_t lighting = 0;       // 0 unlit, 1 diffuse from the colour, 2 with specular
    uint8_t cull = 0;           // 0 none, 1 keep clockwise, 2 keep counter-clockwise on screen
    uint8_t depthTest = 0;      // GE depth function + 1; 0 = off
    bool ambient = false;       // lit by the light set's ambient
};
struct MaterialDesc {
    std::string name;
    std::vector<LayerDesc> layers;
};
struct DrawItemDesc {
    uint32_t vertexType = 0;
    uint32_t vertexCount = 3;
    uint8_t primitive = 3;
    bool indexed = false;
    bool hasVertices = true;
    // Entry of ModelDesc::vertexBuffers the item draws from; -1 = zeros of its own.
    int32_t buffer = -1;
    std::vector<uint16_t> indices{};        // empty: zeros when indexed
};
using VariantDesc = std::vector<DrawItemDesc>;
struct StripDesc {
    std::vector<VariantDesc> variants;
    Matrix box = Identity();                // maps the cube -1..1 onto the strip's box
};
struct PrimitiveDesc {
    int16_t material = 0;
    std::vector<StripDesc> strips;
    Matrix box = Identity();
};
using GroupDesc = std::vector<PrimitiveDesc>;
// A group of the skinned part: at most 8 bones (the GE's bone registers).
struct BoneGroupDesc {
    std::vector<uint16_t> bones;            // the mesh's bone numbers, one per weight slot
    uint8_t flags = 0;
    GroupDesc primitives;
};
struct MeshDesc {
    std::string name;
    std::vector<GroupDesc> rigidGroups;     // no groups = no rigid part
    std::vector<BoneGroupDesc> boneGroups;  // no groups = no skinned part
    std::vector<Matrix> inverseBind{};      // per bone: model space to the bone's
    std::vector<Matrix> boneBoxes{};        // per bone, in the bone's space
    Matrix rigidBox = Identity();
};
struct MeshRefDesc {
    std::string name;
    int16_t mesh = 0;
    std::vector<uint16_t> boneToNode{};     // skinned meshes: the node of each bone
};
struct NodeDesc {
    std::string name;           // "" = not in the named-node table
    int16_t parent = -1;
    Matrix local = Identity();
    std::vector<MeshRefDesc> meshRefs;      // sorted by name
    bool attributes = false;    // a draw-attribute record, visible and untinted
};
struct ModelDesc {
    std::vector<MaterialDesc> materials;    // sorted by name
    std::vector<MeshDesc> meshes;           // sorted by name
    std::vector<NodeDesc> nodes;            // parents first
    std::vector<std::string> textureNames;
    std::vector<std::vector<uint8_t>> vertexBuffers;   // GE vertex data the draw items share
    float centre[3] = {0, 0, 0};
    float radius = 1.0f;
    Matrix box = Identity();                // the whole model's box
    uint32_t headerCount = 0;
    // Extra words of command buffer beyond what the strips need (negative: fewer).
    int32_t spareCommandWords = 0;
    // A chunk appended to root child 1, for files that must be refused.
    int extraChunkType = -1;
};
std::vector<uint8_t> WriteModel(const ModelDesc &desc);
// Command words the model's strips compile to at most.
uint32_t CommandWords(const ModelDesc &desc);

struct TrackDesc {
    std::string name;
    uint16_t keyStride = 2;
    std::vector<uint16_t> keys;             // keyStride indices per key
};
struct MotionDesc {
    uint16_t flags = 0;
    uint16_t keyStride = 2;
    float length = 1.0f;
    std::vector<TrackDesc> tracks;
    std::vector<float> values;              // value pool
    std::vector<std::array<float, 4>> vectors;
};
std::vector<uint8_t> WriteMotion(const MotionDesc &desc);

struct BoxNodeDesc {
    std::array<int16_t, 3> box = {0, 0, 0};
    bool leaf = false;
    std::vector<uint8_t> leafData;
    std::vector<BoxNodeDesc> children;
};
struct ShapeDesc {
    std::array<uint8_t, 36> data = {};
    BoxNodeDesc tree;
};
struct GroupDescVtc {
    std::string name;
    uint16_t collidable = 1;
    std::vector<ShapeDesc> shapes;
};
struct CollisionDesc {
    uint8_t attributeStride = 4;
    uint8_t twoSided = 0;
    std::vector<GroupDescVtc> groups;
    std::vector<std::string> names;
    bool noGroups = false;                  // write all ones in the group-records field
    bool noNames = false;                   // and in the name-list field
};
std::vector<uint8_t> WriteCollision(const CollisionDesc &desc);

}  // namespace writers
