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

// Checked text rewritten into the forms the importer library reads as the
// format means them: a number written with no digit before its point gets a
// 0 (".5" is 0.5), a texture coordinate of one number gets v = 0, and a
// material colour of one number is grey ("Kd 0.5" is "Kd 0.5 0.5 0.5").
// Everything else passes as it stands.
std::string NormaliseObj(const char* data, size_t size);
std::string NormaliseMtl(const char* data, size_t size);
// True when a material library holds no statement at all (blank lines and
// comments only): it names no material, as a missing one does.
bool MtlIsEmpty(const char* data, size_t size);

}  // namespace importer
