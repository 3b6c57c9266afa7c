// Scenes through the importer library: the only file that sees its types.
// Everything read from its scene is checked before it is copied: node and mesh
// indices, face indices, bone vertex ids, material indices and finite numbers.
#include <assimp/DefaultIOSystem.h>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include "tools/import/ObjCheck.h"
#include "tools/import/Polygon.h"
#include "tools/import/Scene.h"

namespace importer {
namespace {

// A file's nodes beyond this are not a model the game could hold.
constexpr uint32_t kMaxNodes = 4096;
constexpr uint32_t kMaxVertices = 65535;
constexpr uint32_t kMaxKeys = 1u << 20;
// Pictures a file holds, as bytes of an image file or as texels.
constexpr uint32_t kMaxImageBytes = 64u << 20;
constexpr uint64_t kMaxImageTexels = 8192u * 8192u;

writers::Matrix FromAi(const aiMatrix4x4& a) {
  writers::Matrix m;
  for (unsigned r = 0; r < 4; r++)
    for (unsigned c = 0; c < 4; c++) m[c * 4 + r] = a[r][c];
  return m;
}

bool Finite(const writers::Matrix& m) {
  for (float v : m)
    if (!std::isfinite(v)) return false;
  return true;
}

bool Finite(const aiVector3D& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct Reader {
  const aiScene* ai;
  Scene* scene;
  std::string* error;
  std::map<std::string, uint32_t> nodeByName;

  bool Fail(const std::string& message) {
    *error = message;
    return false;
  }

  bool Nodes(const aiNode* n, int32_t parent, uint32_t depth) {
    if (!n) return Fail("the scene has an empty node");
    if (scene->nodes.size() >= kMaxNodes || depth > 256) return Fail("the scene has too many nodes");
    SceneNode node;
    node.name = n->mName.C_Str();
    node.parent = parent;
    node.local = FromAi(n->mTransformation);
    if (!Finite(node.local)) return Fail("node \"" + node.name + "\" has a matrix that is not finite");
    for (unsigned i = 0; i < n->mNumMeshes; i++) {
      if (!n->mMeshes || n->mMeshes[i] >= ai->mNumMeshes)
        return Fail("node \"" + node.name + "\" names a mesh the scene does not hold");
      node.meshes.push_back(n->mMeshes[i]);
    }
    const uint32_t index = uint32_t(scene->nodes.size());
    nodeByName.emplace(node.name, index);
    scene->nodes.push_back(std::move(node));
    for (unsigned i = 0; i < n->mNumChildren; i++)
      if (!n->mChildren || !Nodes(n->mChildren[i], int32_t(index), depth + 1)) return false;
    return true;
  }

  bool Mesh(const aiMesh* m, uint32_t index) {
    const std::string what = "mesh " + std::to_string(index);
    if (!m) return Fail(what + " is empty");
    if (m->mNumVertices > kMaxVertices)
      return Fail(what + " has " + std::to_string(m->mNumVertices) + " vertices; at most 65,535 fit");
    if (m->mNumVertices && !m->mVertices) return Fail(what + " has no positions");
    if (m->mMaterialIndex >= ai->mNumMaterials) return Fail(what + " names a material the scene does not hold");
    SceneMesh out;
    out.material = m->mMaterialIndex;
    for (unsigned v = 0; v < m->mNumVertices; v++) {
      if (!Finite(m->mVertices[v])) return Fail(what + " has a position that is not finite");
      out.positions.push_back({m->mVertices[v].x, m->mVertices[v].y, m->mVertices[v].z});
      if (m->mNormals) {
        aiVector3D n = m->mNormals[v];
        if (!Finite(n)) n = aiVector3D(0, 1, 0);
        out.normals.push_back({n.x, n.y, n.z});
      }
      if (m->mTextureCoords[0]) {
        const aiVector3D& t = m->mTextureCoords[0][v];
        out.uvs.push_back({std::isfinite(t.x) ? t.x : 0.0f, std::isfinite(t.y) ? t.y : 0.0f});
      }
      if (m->mColors[0]) {
        const aiColor4D& c = m->mColors[0][v];
        out.colours.push_back({c.r, c.g, c.b, c.a});
      }
    }
    for (unsigned f = 0; f < m->mNumFaces; f++) {
      const aiFace& face = m->mFaces[f];
      if (face.mNumIndices != 3 || !face.mIndices) continue;  // points and lines draw nothing
      for (unsigned k = 0; k < 3; k++)
        if (face.mIndices[k] >= m->mNumVertices) return Fail(what + " has a face past its vertices");
      out.triangles.insert(out.triangles.end(), face.mIndices, face.mIndices + 3);
    }
    if (m->mNumBones > 65535) return Fail(what + " has more bones than a model counts");
    if (m->mNumBones) {
      out.vertexBones.assign(m->mNumVertices, {0, 0, 0, 0});
      out.vertexWeights.assign(m->mNumVertices, {0, 0, 0, 0});
      for (unsigned b = 0; b < m->mNumBones; b++) {
        const aiBone* bone = m->mBones ? m->mBones[b] : nullptr;
        if (!bone) return Fail(what + " has an empty bone");
        auto it = nodeByName.find(bone->mName.C_Str());
        if (it == nodeByName.end())
          return Fail(what + ": bone \"" + std::string(bone->mName.C_Str()) + "\" names no node");
        SceneBone sb{it->second, FromAi(bone->mOffsetMatrix)};
        if (!Finite(sb.offset)) return Fail(what + " has a bone matrix that is not finite");
        out.bones.push_back(sb);
        for (unsigned w = 0; w < bone->mNumWeights; w++) {
          const aiVertexWeight& vw = bone->mWeights[w];
          if (vw.mVertexId >= m->mNumVertices) return Fail(what + " weights a vertex it does not hold");
          if (!(vw.mWeight > 0) || !std::isfinite(vw.mWeight)) continue;
          // The four largest weights of each vertex are kept.
          P4& ws = out.vertexWeights[vw.mVertexId];
          std::array<uint16_t, 4>& bs = out.vertexBones[vw.mVertexId];
          // A bone named twice for one vertex keeps one slot, not twice the weight.
          size_t slot = 4;
          for (size_t k = 0; k < 4; k++)
            if (ws[k] > 0 && bs[k] == b) slot = k;
          if (slot == 4) {
            slot = 0;
            for (size_t k = 1; k < 4; k++)
              if (ws[k] < ws[slot]) slot = k;
          }
          if (ws[slot] >= vw.mWeight) continue;
          ws[slot] = vw.mWeight;
          out.vertexBones[vw.mVertexId][slot] = uint16_t(b);
        }
      }
    }
    scene->meshes.push_back(std::move(out));
    return true;
  }

  void Material(const aiMaterial* m) {
    SceneMaterial out;
    if (!m) {
      scene->materials.push_back(out);
      return;
    }
    aiString name;
    if (m->Get(AI_MATKEY_NAME, name) == AI_SUCCESS) out.name = name.C_Str();
    aiColor4D c(1, 1, 1, 1);
    if (m->Get(AI_MATKEY_BASE_COLOR, c) == AI_SUCCESS || m->Get(AI_MATKEY_COLOR_DIFFUSE, c) == AI_SUCCESS)
      out.colour = {c.r, c.g, c.b, c.a};
    float opacity = 1;
    if (m->Get(AI_MATKEY_OPACITY, opacity) == AI_SUCCESS && std::isfinite(opacity) && opacity < 1)
      out.colour[3] = opacity;
    for (float& v : out.colour) v = std::isfinite(v) ? std::min(std::max(v, 0.0f), 1.0f) : 1.0f;
    aiString tex;
    if (m->GetTexture(aiTextureType_BASE_COLOR, 0, &tex) == AI_SUCCESS ||
        m->GetTexture(aiTextureType_DIFFUSE, 0, &tex) == AI_SUCCESS)
      out.texture = Embedded(tex.C_Str());
    int twoSided = 0;
    if (m->Get(AI_MATKEY_TWOSIDED, twoSided) == AI_SUCCESS) out.doubleSided = twoSided != 0;
    scene->materials.push_back(out);
  }

  // "*N" for a picture the file holds under the name a texture gives; the
  // name as it stands otherwise.
  std::string Embedded(const std::string& name) const {
    if (name.empty() || name[0] == '*' || !ai->mTextures) return name;
    const char* shortName = aiScene::GetShortFilename(name.c_str());
    for (unsigned i = 0; i < ai->mNumTextures; i++)
      if (ai->mTextures[i] && ai->mTextures[i]->mFilename.length &&
          std::strcmp(aiScene::GetShortFilename(ai->mTextures[i]->mFilename.C_Str()), shortName) == 0)
        return "*" + std::to_string(i);
    return name;
  }

  void Images() {
    for (unsigned i = 0; i < ai->mNumTextures; i++) {
      SceneImage out;
      const aiTexture* t = ai->mTextures ? ai->mTextures[i] : nullptr;
      if (t && t->pcData) {
        out.name = t->mFilename.C_Str();
        if (t->mHeight == 0 && t->mWidth <= kMaxImageBytes) {
          const auto* bytes = reinterpret_cast<const uint8_t*>(t->pcData);
          out.bytes.assign(bytes, bytes + t->mWidth);
        } else if (t->mHeight && t->mWidth && uint64_t(t->mWidth) * t->mHeight <= kMaxImageTexels) {
          out.width = t->mWidth, out.height = t->mHeight;
          out.bytes.reserve(size_t(out.width) * out.height * 4);
          for (size_t k = 0; k < size_t(out.width) * out.height; k++) {
            const aiTexel& x = t->pcData[k];
            out.bytes.insert(out.bytes.end(), {x.r, x.g, x.b, x.a});
          }
        }
      }
      scene->images.push_back(std::move(out));
    }
  }

  bool Animation(const aiAnimation* a, uint32_t index) {
    if (!a) return Fail("animation " + std::to_string(index) + " is empty");
    SceneAnimation out;
    out.name = a->mName.C_Str();
    const double tps = a->mTicksPerSecond > 0 && std::isfinite(a->mTicksPerSecond) ? a->mTicksPerSecond : 25.0;
    out.duration = std::isfinite(a->mDuration) && a->mDuration > 0 ? a->mDuration / tps : 0.0;
    uint64_t keys = 0;
    for (unsigned c = 0; c < a->mNumChannels; c++) {
      const aiNodeAnim* ch = a->mChannels ? a->mChannels[c] : nullptr;
      if (!ch) return Fail("animation \"" + out.name + "\" has an empty channel");
      auto it = nodeByName.find(ch->mNodeName.C_Str());
      if (it == nodeByName.end())
        return Fail("animation \"" + out.name + "\" moves \"" + ch->mNodeName.C_Str() + "\", which is no node");
      keys += uint64_t(ch->mNumPositionKeys) + ch->mNumRotationKeys + ch->mNumScalingKeys;
      if (keys > kMaxKeys) return Fail("animation \"" + out.name + "\" has too many keys");
      SceneChannel sc;
      sc.node = it->second;
      auto time = [&](double t) { return std::isfinite(t) ? t / tps : 0.0; };
      for (unsigned k = 0; k < ch->mNumPositionKeys && ch->mPositionKeys; k++) {
        const aiVectorKey& key = ch->mPositionKeys[k];
        if (!Finite(key.mValue)) return Fail("animation \"" + out.name + "\" has a value that is not finite");
        sc.translation.push_back({time(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
      }
      for (unsigned k = 0; k < ch->mNumScalingKeys && ch->mScalingKeys; k++) {
        const aiVectorKey& key = ch->mScalingKeys[k];
        if (!Finite(key.mValue)) return Fail("animation \"" + out.name + "\" has a value that is not finite");
        sc.scale.push_back({time(key.mTime), {key.mValue.x, key.mValue.y, key.mValue.z}});
      }
      for (unsigned k = 0; k < ch->mNumRotationKeys && ch->mRotationKeys; k++) {
        const aiQuatKey& key = ch->mRotationKeys[k];
        const aiQuaternion& q = key.mValue;
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
          return Fail("animation \"" + out.name + "\" has a value that is not finite");
        sc.rotation.push_back({time(key.mTime), {q.x, q.y, q.z, q.w}});
      }
      out.channels.push_back(std::move(sc));
    }
    scene->animations.push_back(std::move(out));
    return true;
  }

  bool Run() {
    if (!ai->mRootNode) return Fail("the file holds no scene");
    if (ai->mNumMeshes && !ai->mMeshes) return Fail("the file's meshes are missing");
    if (!Nodes(ai->mRootNode, -1, 0)) return false;
    Images();
    for (unsigned i = 0; i < ai->mNumMaterials; i++) Material(ai->mMaterials ? ai->mMaterials[i] : nullptr);
    for (unsigned i = 0; i < ai->mNumMeshes; i++)
      if (!Mesh(ai->mMeshes[i], i)) return false;
    for (unsigned i = 0; i < ai->mNumAnimations; i++)
      if (!Animation(ai->mAnimations ? ai->mAnimations[i] : nullptr, i)) return false;
    return true;
  }
};

constexpr unsigned kSteps = aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_SortByPType |
                            aiProcess_FlipUVs | aiProcess_LimitBoneWeights | aiProcess_GenSmoothNormals |
                            aiProcess_ValidateDataStructure;

// The library joins equal vertices without looking at their bones, and the
// vertex it keeps takes the weights of all it was joined from: where the boxes
// of a bone chain meet, a corner went to both bones at full weight and drew
// twice as far from the model's origin. While the library joins, a spare
// coordinate set holds each vertex's bones and weights as a number, so only
// vertices that the same bones move alike become one.
// The first coordinate set a mesh leaves free, AI_MAX_NUMBER_OF_TEXTURECOORDS when none.
unsigned FreeSet(const aiMesh* m) {
  unsigned k = 0;
  while (k < AI_MAX_NUMBER_OF_TEXTURECOORDS && m->mTextureCoords[k]) k++;
  return k;
}

bool Skinned(const aiMesh* m) { return m && m->mNumBones && m->mBones && m->mNumVertices; }

// False when some skinned mesh has no set to spare: then none is tagged.
bool TagBoneSets(aiScene* ai) {
  if (!ai || !ai->mMeshes) return false;
  for (unsigned i = 0; i < ai->mNumMeshes; i++)
    if (Skinned(ai->mMeshes[i]) && FreeSet(ai->mMeshes[i]) == AI_MAX_NUMBER_OF_TEXTURECOORDS) return false;
  for (unsigned i = 0; i < ai->mNumMeshes; i++) {
    aiMesh* m = ai->mMeshes[i];
    if (!Skinned(m)) continue;
    std::vector<std::vector<std::pair<unsigned, float>>> sets(m->mNumVertices);
    for (unsigned b = 0; b < m->mNumBones; b++) {
      const aiBone* bone = m->mBones[b];
      if (!bone || !bone->mWeights) continue;
      for (unsigned w = 0; w < bone->mNumWeights; w++)
        if (bone->mWeights[w].mVertexId < m->mNumVertices)
          sets[bone->mWeights[w].mVertexId].push_back({b, bone->mWeights[w].mWeight});
    }
    std::map<std::vector<std::pair<unsigned, float>>, float> number;
    const unsigned k = FreeSet(m);
    m->mTextureCoords[k] = new aiVector3D[m->mNumVertices];
    m->mNumUVComponents[k] = 2;
    for (unsigned v = 0; v < m->mNumVertices; v++) {
      std::sort(sets[v].begin(), sets[v].end());
      const float n = number.emplace(sets[v], float(number.size())).first->second;
      m->mTextureCoords[k][v] = aiVector3D(n, 0, 0);
    }
  }
  return true;
}

// The steps keep every set where it was: the tag is each skinned mesh's last.
void Untag(aiScene* ai) {
  if (!ai || !ai->mMeshes) return;
  for (unsigned i = 0; i < ai->mNumMeshes; i++) {
    aiMesh* m = ai->mMeshes[i];
    if (!Skinned(m)) continue;
    const unsigned k = FreeSet(m);
    if (k == 0) continue;
    delete[] m->mTextureCoords[k - 1];
    m->mTextureCoords[k - 1] = nullptr;
    m->mNumUVComponents[k - 1] = 0;
  }
}

// Steps for every polygon of five corners or more of a file, all told: past
// them a polygon is cut as a fan, so that no file keeps the import busy.
constexpr uint64_t kPolygonBudget = uint64_t(1) << 27;

bool Cuttable(const aiMesh* m, const aiFace& face) {
  return face.mNumIndices >= 5 && face.mIndices &&
         std::all_of(face.mIndices, face.mIndices + face.mNumIndices, [&](unsigned v) { return v < m->mNumVertices; });
}

// Polygons of five corners or more cut into triangles before the library's
// own step, which then meets only triangles, quads, lines and points.
void CutPolygons(aiScene* ai) {
  if (!ai || !ai->mMeshes) return;
  uint64_t budget = kPolygonBudget;
  for (unsigned i = 0; i < ai->mNumMeshes; i++) {
    aiMesh* m = ai->mMeshes[i];
    if (!m || !m->mFaces || !m->mVertices) continue;
    uint64_t count = 0;
    for (unsigned f = 0; f < m->mNumFaces; f++) count += Cuttable(m, m->mFaces[f]) ? m->mFaces[f].mNumIndices - 2 : 1;
    if (count == m->mNumFaces || count > UINT_MAX) continue;
    auto* faces = new aiFace[count];
    size_t k = 0;
    for (unsigned f = 0; f < m->mNumFaces; f++) {
      aiFace& face = m->mFaces[f];
      if (!Cuttable(m, face)) {
        std::swap(faces[k].mNumIndices, face.mNumIndices);
        std::swap(faces[k].mIndices, face.mIndices);
        k++;
        continue;
      }
      std::vector<P3> corners;
      for (unsigned c = 0; c < face.mNumIndices; c++) {
        const aiVector3D& v = m->mVertices[face.mIndices[c]];
        corners.push_back({v.x, v.y, v.z});
      }
      const std::vector<uint32_t> cut = CutPolygon(corners, &budget);
      for (size_t t = 0; t + 2 < cut.size() && k < count; t += 3, k++) {
        faces[k].mNumIndices = 3;
        faces[k].mIndices = new unsigned[3];
        for (size_t c = 0; c < 3; c++) faces[k].mIndices[c] = face.mIndices[cut[t + c]];
      }
    }
    delete[] m->mFaces;
    m->mFaces = faces;
    m->mNumFaces = unsigned(k);
    m->mPrimitiveTypes = 0;
    for (size_t f = 0; f < k; f++) {
      const unsigned n = faces[f].mNumIndices;
      m->mPrimitiveTypes |= n == 1   ? aiPrimitiveType_POINT
                            : n == 2 ? aiPrimitiveType_LINE
                            : n == 3 ? aiPrimitiveType_TRIANGLE
                                     : aiPrimitiveType_POLYGON;
    }
  }
}

// The scene as read, then the steps with the bone tags in place. The library
// lets its own scene be changed between reading and the steps.
const aiScene* Process(Assimp::Importer& imp, const aiScene* read) {
  if (!read) return nullptr;
  CutPolygons(const_cast<aiScene*>(read));
  const bool tagged = TagBoneSets(const_cast<aiScene*>(read));
  aiScene* done = const_cast<aiScene*>(imp.ApplyPostProcessing(kSteps));
  if (tagged) Untag(done);
  return done;
}

bool Convert(Assimp::Importer& imp, const aiScene* ai, Scene* scene, std::string* error) {
  if (!ai) {
    *error = imp.GetErrorString();
    if (error->empty()) *error = "not a file the importer reads";
    return false;
  }
  *scene = Scene{};
  Reader r{ai, scene, error, {}};
  return r.Run();
}

// Scenes read from memory open no other file (an OBJ's material library, a
// glTF's buffers): what they name must be in the bytes themselves.
class NoFiles : public Assimp::IOSystem {
 public:
  bool Exists(const char*) const override { return false; }
  char getOsSeparator() const override { return '/'; }
  Assimp::IOStream* Open(const char*, const char*) override { return nullptr; }
  void Close(Assimp::IOStream* stream) override { delete stream; }
};

void Configure(Assimp::Importer& imp) { imp.SetPropertyInteger(AI_CONFIG_PP_LBW_MAX_WEIGHTS, 4); }

bool ReadText(const std::filesystem::path& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool IsObj(const std::string& path) {
  std::string ext = std::filesystem::path(path).extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return ext == ".obj";
}

Assimp::IOStream* TextStream(const std::string& text) {
  auto* bytes = new uint8_t[text.size() ? text.size() : 1];
  std::memcpy(bytes, text.data(), text.size());
  return new Assimp::MemoryIOStream(bytes, text.size(), true);
}

// An OBJ source and the material libraries it names go to the library in the
// forms it reads as the format means them; a library without a statement is
// one it cannot take ("File is too small") and names no material, so it is
// left out as a missing one is. The OBJ reader opens no other file.
class ObjTextFiles final : public Assimp::DefaultIOSystem {
 public:
  explicit ObjTextFiles(std::string source) : source_(std::move(source)) {}
  bool Exists(const char* path) const override {
    std::string text;
    if (!IsSource(path) && ReadText(path, &text) && MtlIsEmpty(text.data(), text.size())) return false;
    return DefaultIOSystem::Exists(path);
  }
  Assimp::IOStream* Open(const char* path, const char* mode) override {
    std::string text;
    if (std::strchr(mode, 'w') || !ReadText(path, &text)) return DefaultIOSystem::Open(path, mode);
    if (IsSource(path)) return TextStream(NormaliseObj(text.data(), text.size()));
    if (MtlIsEmpty(text.data(), text.size())) return nullptr;
    return TextStream(NormaliseMtl(text.data(), text.size()));
  }

 private:
  bool IsSource(const char* path) const {
    std::error_code ec;
    return path == source_ || std::filesystem::equivalent(path, source_, ec);
  }
  std::string source_;
};

// An OBJ file and the material libraries it names (those that exist: a missing
// one only loses its materials) pass the line checks.
bool CheckObjFiles(const std::string& path, std::string* error) {
  if (!IsObj(path)) return true;
  std::string text;
  if (!ReadText(path, &text)) {
    *error = "cannot read the file";
    return false;
  }
  if (!CheckObj(text.data(), text.size(), error)) return false;
  size_t at = 0;
  while ((at = text.find("mtllib", at)) != std::string::npos) {
    const size_t start = text.find_first_not_of(" \t", at + 6), end = text.find_first_of("\r\n", at);
    at += 6;
    if (start == std::string::npos || start >= end) continue;
    const std::filesystem::path lib = std::filesystem::path(path).parent_path() / text.substr(start, end - start);
    std::string mtl;
    if (ReadText(lib, &mtl) && !CheckMtl(mtl.data(), mtl.size(), error)) {
      *error = lib.filename().string() + ": " + *error;
      return false;
    }
  }
  return true;
}

}  // namespace

bool ReadScene(const std::string& path, Scene* scene, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "no such file";
    return false;
  }
  if (!CheckObjFiles(path, error)) return false;
  Assimp::Importer imp;
  Configure(imp);
  if (IsObj(path)) imp.SetIOHandler(new ObjTextFiles(path));  // the importer owns it
  if (!Convert(imp, Process(imp, imp.ReadFile(path, 0)), scene, error)) return false;
  scene->folder = std::filesystem::path(path).parent_path().string();
  scene->stem = std::filesystem::path(path).stem().string();
  return true;
}

bool ReadSceneFromMemory(const void* data, size_t size, const char* hint, Scene* scene, std::string* error) {
  std::string lower = hint ? hint : "";
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  std::string obj;
  if (lower == "obj") {
    if (!CheckObj(static_cast<const char*>(data), size, error)) return false;
    obj = NormaliseObj(static_cast<const char*>(data), size);
    data = obj.data(), size = obj.size();
  }
  Assimp::Importer imp;
  Configure(imp);
  imp.SetIOHandler(new NoFiles);  // the importer owns it
  return Convert(imp, Process(imp, imp.ReadFileFromMemory(data, size, 0, hint)), scene, error);
}

void Orient(Scene& scene, bool upY, float k) {
  const float s[3] = {1, upY ? -1.0f : 1.0f, upY ? -1.0f : 1.0f};
  auto matrix = [&](writers::Matrix& m) {
    for (int c = 0; c < 3; c++)
      for (int r = 0; r < 3; r++) m[size_t(c * 4 + r)] *= s[r] * s[c];
    for (int r = 0; r < 3; r++) m[size_t(12 + r)] *= s[r] * k;
    for (int c = 0; c < 3; c++) m[size_t(c * 4 + 3)] *= s[c] / k;
  };
  auto point = [&](P3& p, float f) {
    for (size_t a = 0; a < 3; a++) p[a] *= s[a] * f;
  };
  for (SceneNode& n : scene.nodes) matrix(n.local);
  for (SceneMesh& m : scene.meshes) {
    for (P3& p : m.positions) point(p, k);
    for (P3& n : m.normals) point(n, 1);
    for (SceneBone& b : m.bones) matrix(b.offset);
  }
  for (SceneAnimation& a : scene.animations)
    for (SceneChannel& c : a.channels) {
      for (Key3& t : c.translation) point(t.value, k);
      // The rotation's axis turns with the space; its angle stays.
      for (KeyQ& q : c.rotation)
        q.value = {q.value[0] * s[1] * s[2], q.value[1] * s[0] * s[2], q.value[2] * s[0] * s[1], q.value[3]};
    }
}

std::vector<writers::Matrix> WorldMatrices(const Scene& scene) {
  std::vector<writers::Matrix> world;
  for (size_t i = 0; i < scene.nodes.size(); i++) {
    const SceneNode& n = scene.nodes[i];
    world.push_back(n.parent >= 0 && size_t(n.parent) < i ? writers::Mul(world[size_t(n.parent)], n.local) : n.local);
  }
  return world;
}

}  // namespace importer
