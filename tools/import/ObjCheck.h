// Line checks of OBJ and MTL text before the importer library reads it.
#pragma once

#include <cstddef>
#include <string>

namespace importer {

// False, with the line and what is wrong, for anything but well-formed
// statements: positions, texture coordinates, normals, faces, lines and points
// whose indices name what came before, objects, groups, materials, smoothing.
bool CheckObj(const char* data, size_t size, std::string* error);
// Materials: colours, numbers and texture maps well formed; other statements
// only free of control characters.
bool CheckMtl(const char* data, size_t size, std::string* error);

}  // namespace importer
