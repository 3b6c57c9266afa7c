// Writer of queryable collision files (".vtc"): triangle meshes indexed by a
// tree of quantised boxes built here, in groups, with optional attributes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace writers {

struct CollisionMeshDesc {
    std::vector<std::array<float, 3>> vertices;
    std::vector<std::array<uint16_t, 4>> triangles;         // i0, i1, i2, attribute record
    uint32_t attribute = 0;                                 // compared with a query's filter value
    std::vector<std::array<uint16_t, 4>> attributeRecords;  // none: offset 0
    uint32_t leafSize = 4;                                  // triangles per leaf at most
};
struct CollisionGroupDesc {
    std::string name;
    uint16_t collidable = 1;
    std::vector<CollisionMeshDesc> shapes;
};
struct CollisionFileDesc {
    uint8_t twoSided = 0;
    uint8_t attributeStride = 0;
    std::vector<uint8_t> attributeValues;                   // the table at file offset 32
    std::vector<CollisionGroupDesc> groups;
    std::vector<std::string> names;
};

// The file in offset form.
std::vector<uint8_t> WriteCollisionMesh(const CollisionFileDesc &desc);

}  // namespace writers
