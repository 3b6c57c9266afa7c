// vosktool model import and model info from the outside, over OBJ, glTF and
// Collada sources the test writes: names and parents, the axis turn, triangle counts
// and material colours come through; bad sources end with one message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ge/GeImage.h"
#include "tests/common/RunCommand.h"
#include "tests/tools/Base64.h"

namespace {

namespace fs = std::filesystem;

testutil::CommandResult Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

// A glTF scene: "Hip" holding "Leg", which carries one triangle with a vertex at
// (0, 1, 0) in the material "Skin".
std::string HipAndLeg() {
  const std::vector<float> positions = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  return R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
 "nodes": [{"name": "Hip", "children": [1]}, {"name": "Leg", "mesh": 0, "translation": [0, 0, 0]}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "material": 0}]}],
 "materials": [{"name": "Skin", "pbrMetallicRoughness": {"baseColorFactor": [0.25, 0.5, 0.75, 1]}}],
 "buffers": [{"byteLength": 36, "uri": "data:application/octet-stream;base64,)" +
         testutil::Base64(positions) + R"("}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                "min": [0, 0, 0], "max": [1, 1, 0]}]})";
}

// The same in Collada: "Stand" holding "Top" with one triangle in "Green".
const char kStandAndTop[] = R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
 <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
 <library_effects><effect id="fx"><profile_COMMON><technique sid="t"><lambert><diffuse><color>0 1 0 1</color>
  </diffuse></lambert></technique></profile_COMMON></effect></library_effects>
 <library_materials><material id="Green" name="Green"><instance_effect url="#fx"/></material></library_materials>
 <library_geometries><geometry id="tri"><mesh>
  <source id="pos"><float_array id="pa" count="9">0 0 0 1 0 0 0 1 0</float_array>
   <technique_common><accessor source="#pa" count="3" stride="3"><param name="X" type="float"/>
    <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>
  <triangles material="m" count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
 </mesh></geometry></library_geometries>
 <library_visual_scenes><visual_scene id="s"><node id="Stand" name="Stand"><node id="Top" name="Top">
  <instance_geometry url="#tri"><bind_material><technique_common><instance_material symbol="m" target="#Green"/>
  </technique_common></bind_material></instance_geometry></node></node></visual_scene></library_visual_scenes>
 <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";

const char kTwoObjects[] =
    "mtllib two.mtl\n"
    "o Base\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n"
    "o Arm\nv 0 0 1\nv 1 0 1\nv 0.5 0.5 1\nv 0 0.5 1\nusemtl Blue\nf 4 5 6\nf 4 6 7\n";
const char kTwoMaterials[] = "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n";

struct Info {
  std::map<std::string, std::string> parentOf;  // node name to its parent's name
  std::map<std::string, std::string> colourOf;  // material name to "r g b a"
  int triangles = -1;
  float box[6] = {};
};

Info ParseInfo(const std::string& text) {
  Info info;
  std::vector<std::pair<std::string, int>> nodes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    if (line.rfind("node ", 0) == 0 && q2 != std::string::npos) {
      nodes.emplace_back(line.substr(q1 + 1, q2 - q1 - 1), std::stoi(line.substr(line.rfind(' ') + 1)));
    } else if (line.rfind("material ", 0) == 0 && q2 != std::string::npos) {
      const size_t c = line.find(" colour ");
      if (c != std::string::npos) info.colourOf[line.substr(q1 + 1, q2 - q1 - 1)] = line.substr(c + 8, 23);
    } else if (line.rfind("triangles ", 0) == 0) {
      info.triangles = std::stoi(line.substr(10));
    } else if (line.rfind("box ", 0) == 0) {
      std::istringstream b(line.substr(4));
      for (float& v : info.box) b >> v;
    }
  }
  for (const auto& [name, parent] : nodes)
    info.parentOf[name] = parent >= 0 && size_t(parent) < nodes.size() ? nodes[size_t(parent)].first : "-";
  return info;
}

class ModelImport : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vosk-modelimport-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  fs::path dir_;
};

TEST_F(ModelImport, NamesParentsAxesTrianglesAndColoursComeThrough) {
  Write("two.mtl", kTwoMaterials);
  const struct {
    const char* what;
    std::string file, text, options;
    std::map<std::string, std::string> parents;  // each node that must be there, with its parent
    int triangles;
    std::string material, colour;
    float minY, maxY;  // the model's box: where (0, 1, 0) went
  } cases[] = {
      {"OBJ, y-up",
       "two.obj",
       kTwoObjects,
       "",
       {{"Base", "two.obj"}, {"Arm", "two.obj"}},
       3,
       "Red",
       "1.000 0.000 0.000 1.000",
       -1,
       0},
      {"OBJ, --up none",
       "two.obj",
       kTwoObjects,
       "--up none",
       {{"Base", "two.obj"}, {"Arm", "two.obj"}},
       3,
       "Blue",
       "0.000 0.000 1.000 1.000",
       0,
       1},
      {"OBJ, --scale 2",
       "two.obj",
       kTwoObjects,
       "--scale 2",
       {{"Arm", "two.obj"}},
       3,
       "Red",
       "1.000 0.000 0.000 1.000",
       -2,
       0},
      {"glTF, y-up",
       "leg.gltf",
       HipAndLeg(),
       "",
       {{"Hip", "-"}, {"Leg", "Hip"}},
       1,
       "Skin",
       "0.250 0.500 0.750 1.000",
       -1,
       0},
      {"glTF, --up none",
       "leg.gltf",
       HipAndLeg(),
       "--up none",
       {{"Leg", "Hip"}},
       1,
       "Skin",
       "0.250 0.500 0.750 1.000",
       0,
       1},
      {"Collada, y-up", "top.dae", kStandAndTop, "", {{"Top", "Stand"}}, 1, "Green", "0.000 1.000 0.000 1.000", -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write(c.file, c.text), out = (dir_ / "out.vtr").string();
    const auto imported = Tool("model import " + in + " " + out + " " + c.options);
    ASSERT_EQ(imported.status, 0) << imported.out;
    const auto shown = Tool("model info " + out);
    ASSERT_EQ(shown.status, 0) << shown.out;
    const Info info = ParseInfo(shown.out);
    for (const auto& [name, parent] : c.parents) {
      ASSERT_TRUE(info.parentOf.count(name)) << name << " missing in\n" << shown.out;
      EXPECT_EQ(info.parentOf.at(name), parent) << name;
    }
    EXPECT_EQ(info.triangles, c.triangles);
    ASSERT_TRUE(info.colourOf.count(c.material)) << shown.out;
    EXPECT_EQ(info.colourOf.at(c.material), c.colour);
    EXPECT_NEAR(info.box[1], c.minY, 0.02f) << shown.out;
    EXPECT_NEAR(info.box[4], c.maxY, 0.02f) << shown.out;
  }
}

TEST_F(ModelImport, SourcesThatCannotBeModelsEndWithOneMessage) {
  Write("gif.png", "GIF89a not a PNG at all");
  Write("tex.mtl", "newmtl Missing\nKd 1 1 1\nmap_Kd nowhere.png\nnewmtl Gif\nKd 1 1 1\nmap_Kd gif.png\n");
  std::string many = "o Big\n";
  for (int i = 0; i < 65538; ++i) many += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
  for (int i = 0; i + 2 < 65538; i += 3)
    many += "f " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " " + std::to_string(i + 3) + "\n";
  const struct {
    const char* what;
    std::string text, message;
  } cases[] = {
      {"missing texture", "mtllib tex.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl Missing\nf 1/1 2/1 3/1\n",
       "texture nowhere.png: no such file"},
      {"texture that is no PNG", "mtllib tex.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl Gif\nf 1/1 2/1 3/1\n",
       "texture gif.png is not a PNG"},
      {"no triangles", "o Lines\nv 0 0 0\nv 1 0 0\nl 1 2\n", "no triangles"},
      {"more than 65,535 vertices", many, "at most 65,535 fit"},
      {"a face past its vertices", "o A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n", "OBJ line 5: not a statement"},
      {"a statement cut short", "o A\nv 0 0\n", "OBJ line 2: not a statement"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("bad.obj", c.text), out = (dir_ / "bad.vtr").string();
    fs::remove(out);
    const auto r = Tool("model import " + in + " " + out);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(fs::exists(out));
  }
}

}  // namespace

namespace {

// Pixel (x, y) of a PNG the render wrote.
struct Picture {
  ge::Image image;
  const uint8_t* At(uint32_t x, uint32_t y) const { return &image.rgba[(y * image.width + x) * 4]; }
};

Picture Load(const std::string& path) {
  Picture p;
  std::string error;
  EXPECT_TRUE(ge::ReadPng(path, p.image, &error)) << error;
  EXPECT_EQ(p.image.width, 480u);
  EXPECT_EQ(p.image.height, 272u);
  return p;
}

TEST_F(ModelImport, RenderShowsTheModelItsColoursAndItsTexture) {
  // A square facing the default eye, its left half red and its right half blue
  // in a 4 x 2 texture, and an untextured orange copy.
  ge::Image tex;
  tex.width = 4, tex.height = 2;
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      const uint8_t px[4] = {uint8_t(x < 2 ? 255 : 0), 0, uint8_t(x < 2 ? 0 : 255), 255};
      tex.rgba.insert(tex.rgba.end(), px, px + 4);
    }
  std::string error;
  ASSERT_TRUE(ge::WritePng((dir_ / "halves.png").string(), tex, &error)) << error;
  Write("sq.mtl", "newmtl Plain\nKd 1 0.5 0\nnewmtl Halves\nKd 1 1 1\nmap_Kd halves.png\n");
  const std::string square = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  Write("plain.obj", "mtllib sq.mtl\no Square\n" + square + "usemtl Plain\nf 1/1 2/2 3/3 4/4\n");
  Write("halves.obj", "mtllib sq.mtl\no Square\n" + square + "usemtl Halves\nf 1/1 2/2 3/3 4/4\n");
  const std::string pics = (dir_ / "pictures").string();
  for (const char* name : {"plain", "halves"}) {
    const std::string obj = (dir_ / (std::string(name) + ".obj")).string();
    const std::string vtr = (dir_ / (std::string(name) + ".vtr")).string();
    const auto r = Tool("model import " + obj + " " + vtr + " --pictures " + pics);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto d = Tool("model render " + vtr + " " + (dir_ / name).string() + ".png --pictures " + pics);
    ASSERT_EQ(d.status, 0) << d.out;
  }
  EXPECT_TRUE(fs::exists(dir_ / "pictures/halves.gim"));
  const Picture plain = Load((dir_ / "plain.png").string()), halves = Load((dir_ / "halves.png").string());
  const uint8_t *centre = plain.At(240, 136), *corner = plain.At(5, 5);
  EXPECT_GT(centre[0], 200);
  EXPECT_GT(centre[1], 80);
  EXPECT_LT(centre[1], 170);
  EXPECT_LT(centre[2], 40);
  EXPECT_EQ(corner[0] | corner[1] | corner[2], 0) << "the background is black";
  // The square spans about 160 pixels around the centre: its left part shows red, its right part blue.
  const uint8_t *left = halves.At(200, 136), *right = halves.At(280, 136);
  EXPECT_GT(left[0], 150);
  EXPECT_LT(left[2], 60);
  EXPECT_GT(right[2], 150);
  EXPECT_LT(right[0], 60);
  // From behind, the one-sided square is culled.
  const auto back = Tool("model render " + (dir_ / "plain.vtr").string() + " " + (dir_ / "back.png").string() +
                         " --eye 0,0,4 --at 0,0,0");
  ASSERT_EQ(back.status, 0) << back.out;
  const Picture behindPicture = Load((dir_ / "back.png").string());
  const uint8_t* behind = behindPicture.At(240, 136);
  EXPECT_EQ(behind[0] | behind[1] | behind[2], 0);
}

}  // namespace
