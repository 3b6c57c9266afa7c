// vosktool model import and model info from the outside, over OBJ, glTF and
// Collada sources the test writes: names and parents, the axis turn, triangle counts
// and material colours come through; bad sources end with one message.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ge/GeImage.h"
#include "tests/common/RunCommand.h"
#include "tests/common/ScratchFolderTest.h"
#include "tests/tools/Base64.h"
#include "tests/vtg/VtgFileFixture.h"
#include "vtg/VtgChunk.h"
#include "vtg/VtgModel.h"

namespace {

namespace fs = std::filesystem;

// Runs the tool without VOSK_HEAP_SIZE in its environment, whatever the calling shell has set.
// Paths in args are not quoted.
testutil::CommandResult Tool(const std::string& args) {
  return testutil::RunCommand("env -u VOSK_HEAP_SIZE " + std::string(VOSKTOOL_PATH) + " " + args);
}

// A glTF scene: "Hip" holding "Leg", which carries one triangle with a vertex at
// (0, 1, 0) in the material "Skin".
std::string HipAndLeg() {
  // Nine floats of 4 bytes make the 36 bytes that the buffer and its view state below. A change
  // here must also change those lengths, the count and the min and max. The refusal test edits
  // this JSON by searching for exact pieces of it, so its spacing matters too.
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

// OBJ numbers vertices through the whole file and not per object: Base has 1 to 3 and Arm 4 to 7,
// which is why Arm's faces start at 4. Together they hold three triangles, and the highest y, 1,
// comes from Base.
const char kTwoObjects[] =
    "mtllib two.mtl\n"
    "o Base\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl Red\nf 1 2 3\n"
    "o Arm\nv 0 0 1\nv 1 0 1\nv 0.5 0.5 1\nv 0 0.5 1\nusemtl Blue\nf 4 5 6\nf 4 6 7\n";
const char kTwoMaterials[] = "newmtl Red\nKd 1 0 0\nnewmtl Blue\nKd 0 0 1\n";

struct Info {
  std::map<std::string, std::string> parentOf;  // node name to its parent's name
  std::map<std::string, std::string> colourOf;  // material name to "r g b a"
  // Stays at -1 when the output has no triangles line, so a missing line cannot pass for a count.
  int triangles = -1;
  // The three minimums, then the three maximums: [1] is the lowest y, [3] the highest x and [4]
  // the highest y.
  float box[6] = {};
};

// Reads the text of model info line by line, choosing by the first word and passing over lines it
// does not know. Nodes are gathered in a list first, because a node line gives its parent as an
// index into that list; the indices become names only after the last line, so a parent may be
// listed after its child.
Info ParseInfo(const std::string& text) {
  Info info;
  std::vector<std::pair<std::string, int>> nodes;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    // On a line without quotes q1 is npos and q1 + 1 wraps round to 0; the second search then
    // finds nothing either, so testing q2 alone covers both.
    const size_t q1 = line.find('"'), q2 = line.find('"', q1 + 1);
    if (line.rfind("node ", 0) == 0 && q2 != std::string::npos) {
      // The parent's index is whatever follows the last space of the line.
      nodes.emplace_back(line.substr(q1 + 1, q2 - q1 - 1), std::stoi(line.substr(line.rfind(' ') + 1)));
    } else if (line.rfind("material ", 0) == 0 && q2 != std::string::npos) {
      const size_t c = line.find(" colour ");
      // The 8 steps over " colour " itself. The 23 characters are four numbers such as "1.000"
      // with three spaces between them: 4 * 5 + 3.
      if (c != std::string::npos) info.colourOf[line.substr(q1 + 1, q2 - q1 - 1)] = line.substr(c + 8, 23);
    } else if (line.rfind("triangles ", 0) == 0) {
      info.triangles = std::stoi(line.substr(10));
    } else if (line.rfind("box ", 0) == 0) {
      std::istringstream b(line.substr(4));
      for (float& v : info.box) b >> v;
    }
  }
  // An index below zero or past the list becomes "-", which the cases below use for a node without
  // a parent. If two nodes share a name, the later one replaces the earlier.
  for (const auto& [name, parent] : nodes)
    info.parentOf[name] = parent >= 0 && size_t(parent) < nodes.size() ? nodes[size_t(parent)].first : "-";
  return info;
}

class ModelImport : public ScratchFolderTest {
 protected:
  ModelImport() : ScratchFolderTest("modelimport") {}
};

TEST_F(ModelImport, NamesParentsAxesTrianglesAndColoursComeThrough) {
  // The OBJ cases name this library by its bare file name, so it has to lie in the same folder
  // before the first import.
  Write("two.mtl", kTwoMaterials);
  // For an OBJ the expected parent of each object is a node named after the source file, while
  // glTF and Collada keep their own tree. With the default axis turn the point (0, 1, 0) lands at
  // y = -1, so the box runs from -1 to 0; "--up none" leaves it at 0 to 1, and "--scale 2"
  // stretches the turned box to -2 to 0.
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
    // Only the listed nodes are looked up; others in the output do not matter.
    for (const auto& [name, parent] : c.parents) {
      ASSERT_TRUE(info.parentOf.count(name)) << name << " missing in\n" << shown.out;
      EXPECT_EQ(info.parentOf.at(name), parent) << name;
    }
    EXPECT_EQ(info.triangles, c.triangles);
    ASSERT_TRUE(info.colourOf.count(c.material)) << shown.out;
    EXPECT_EQ(info.colourOf.at(c.material), c.colour);
    // The box is compared with a margin of 0.02, so small rounding in the stored or printed
    // coordinates does not fail the case.
    EXPECT_NEAR(info.box[1], c.minY, 0.02f) << shown.out;
    EXPECT_NEAR(info.box[4], c.maxY, 0.02f) << shown.out;
  }
}

TEST_F(ModelImport, SourcesThatCannotBeModelsEndWithOneMessage) {
  // The name says PNG and the first bytes say GIF. The case that uses it expects only the start of
  // the message, up to the word "is", and so does not fix how the fault is described.
  Write("gif.png", "GIF89a not a PNG at all");
  Write("text.png", "only words, in no picture format");
  Write("tex.mtl", "newmtl Gif\nKd 1 1 1\nmap_Kd gif.png\nnewmtl Text\nKd 1 1 1\nmap_Kd text.png\n");
  std::string many = "o Big\n";
  // Three vertices more than the 65,535 that fit. The faces below use each vertex exactly once,
  // 65538 / 3 = 21846 triangles, so leaving out unused or shared vertices cannot bring the count
  // under the limit.
  for (int i = 0; i < 65538; ++i) many += "v " + std::to_string(i) + " " + std::to_string(i % 7) + " 0\n";
  for (int i = 0; i + 2 < 65538; i += 3)
    many += "f " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " " + std::to_string(i + 3) + "\n";
  // One face statement with 32768 corners, going round the same three vertices. It is the fifth
  // line of the source, which is the line the expected message names.
  std::string huge = "o Huge\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf";
  for (int i = 0; i < 32768; ++i) huge += " " + std::to_string(1 + i % 3);
  const std::string leg = HipAndLeg();
  std::string wrongType = leg, noBuffer = leg;
  // Both edits replace a piece by its exact length, 10 and 11 characters, so the result is still
  // well-formed JSON and only the meaning is wrong: a count that is a string, and a view into
  // buffer 4 where there is only buffer 0.
  wrongType.replace(wrongType.find("\"count\": 3"), 10, "\"count\": \"three\"");
  noBuffer.replace(noBuffer.find("\"buffer\": 0"), 11, "\"buffer\": 4");
  const struct {
    const char* what;
    std::string file, text, message;
  } cases[] = {
      {"texture that is a damaged picture", "bad.obj",
       "mtllib tex.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl Gif\nf 1/1 2/1 3/1\n", "texture gif.png is "},
      {"texture in no picture format", "bad.obj",
       "mtllib tex.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nusemtl Text\nf 1/1 2/1 3/1\n",
       "texture text.png is not a picture the importer reads"},
      {"no triangles", "bad.obj", "o Lines\nv 0 0 0\nv 1 0 0\nl 1 2\n", "no triangles"},
      {"more than 65,535 vertices", "bad.obj", many, "at most 65,535 fit"},
      {"a face past its vertices", "bad.obj", "o A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n",
       "OBJ line 5: not a statement"},
      {"a texture coordinate past those given", "bad.obj", "o A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/2 3/1\n",
       "OBJ line 6: not a statement"},
      {"a statement cut short", "bad.obj", "o A\nv 0 0\n", "OBJ line 2: not a statement"},
      {"a number that is no number", "bad.obj", "o A\nv 0 0 zero\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
       "OBJ line 2: not a statement"},
      {"a word the library would read as a face", "bad.obj", "o A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nfx 1 2 3\n",
       "OBJ line 5: not a statement"},
      {"a word that is no statement, after a library that is not there", "bad.obj",
       "mtllib gone.mtl\no A\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\na0\n", "OBJ line 7: not a statement"},
      {"a polygon past the library's corners", "bad.obj", huge, "OBJ line 5: a polygon of 32768 corners"},
      {"glTF: a count that is a string", "bad.gltf", wrongType, "count"},
      {"glTF: a buffer it does not hold", "bad.gltf", noBuffer, "buffer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write(c.file, c.text), out = (dir_ / "bad.vtr").string();
    // Clears what an earlier case may have left, so that the check at the end of the loop speaks
    // of this import alone.
    fs::remove(out);
    const auto r = Tool("model import " + in + " " + out);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // One line break in the whole output means one line of message, with no second complaint after
    // the first.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ModelImport, StatementsTheFormatAllowsImportSilently) {
  // The names hold spaces, so the rest of the line after newmtl and usemtl has to be taken as the
  // name, not just the next word.
  Write("spaced.mtl", "newmtl light red\nKd 1 0 0\nNs 9.6078431e+01\nnewmtl dark blue\nKd 0 0 0.5\n");
  const std::string tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
  // A disc of 200 corners on the unit circle, written as a single face line. A polygon of n
  // corners splits into n - 2 triangles, hence the 198 expected below. The circle reaches 1 and -1
  // in y, so its box is the same after the axis turn.
  std::string longFace = "o Disc\n", ring = "f";
  for (int i = 0; i < 200; ++i) {
    const double a = 6.283185307179586 * i / 200;
    longFace += "v " + std::to_string(std::cos(a)) + " " + std::to_string(std::sin(a)) + " 0\n";
    // OBJ counts vertices from 1.
    ring += " " + std::to_string(i + 1);
  }
  longFace += ring + "\n";
  // The y bounds are those of the source negated and swapped: in the first case y runs from 0 to
  // 1.5, which gives -1.5 to 0, and the largest x is the 2e+0 of the first vertex. The
  // six-cornered L gives 6 - 2 = 4 triangles. The case without names has two faces over the same
  // vertices in opposite order, and both must be kept.
  const struct {
    const char* what;
    std::string text;
    int triangles;
    float minY, maxY, maxX;  // the box, turned y-down
    std::string colour;      // of material "light red" where given
  } cases[] = {
      {"numbers with exponents",
       "o A\nv 2e+0 0 0\nv 0 1.5E+0 0\nv -5.0e-1 0 0\nvt 5e-1 1E0\nvn 0 0 1e+000\nf 1/1/1 2/1/1 3/1/1\n", 1, -1.5f, 0,
       2, ""},
      {"groups, objects and materials without names", "o\ng\n" + tri + "usemtl\nf 1 2 3\ng\nusemtl\nf 1 3 2\n", 2, -1,
       0, 1, ""},
      {"material names with spaces", "mtllib spaced.mtl\no A\n" + tri + "usemtl light red\nf 1 2 3\n", 1, -1, 0, 1,
       "1.000 0.000 0.000 1.000"},
      {"a concave polygon of six corners", "o L\nv 0 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\nv 1 2 0\nv 0 2 0\nf 1 2 3 4 5 6\n",
       4, -2, 0, 2, ""},
      {"a face line of 200 corners", longFace, 198, -1, 1, 1, ""},
      {"lines ended by a lone CR", "o A\rv 0 0 0\rv 1 0 0\rv 0 1 0\rf 1 2 3\r", 1, -1, 0, 1, ""},
      {"statements the library skips",
       "o A\n" + tri + "mg 1\nbevel off\nc_interp off\nshadow_obj shadow.obj\nvp 0.5\nf 1 2 3\n", 1, -1, 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("ok.obj", c.text), out = (dir_ / "ok.vtr").string();
    const auto r = Tool("model import " + in + " " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    // Success alone is not enough here: a warning about an allowed statement fails the case too.
    EXPECT_EQ(r.out, "") << "nothing to say about a source the format allows";
    const auto shown = Tool("model info " + out);
    ASSERT_EQ(shown.status, 0) << shown.out;
    const Info info = ParseInfo(shown.out);
    EXPECT_EQ(info.triangles, c.triangles) << shown.out;
    EXPECT_NEAR(info.box[1], c.minY, 0.02f) << shown.out;
    EXPECT_NEAR(info.box[4], c.maxY, 0.02f) << shown.out;
    EXPECT_NEAR(info.box[3], c.maxX, 0.02f) << shown.out;
    // Only the case with spaced names gives a colour; the others have no material library to take
    // one from.
    if (!c.colour.empty()) {
      ASSERT_TRUE(info.colourOf.count("light red")) << shown.out;
      EXPECT_EQ(info.colourOf.at("light red"), c.colour);
    }
  }
}

// Every number form OBJ and MTL allow reaches the model as written: a point
// with no digit before it, signs, exponents, a colour of one number (grey),
// an opacity with no digit before its point, and a material library that
// holds nothing names no material.
TEST_F(ModelImport, EveryNumberFormAndAnEmptyLibraryImport) {
  // The single Kd number stands for all three channels, and d becomes the fourth, so the expected
  // colour is 0.500 0.500 0.500 0.750.
  Write("grey.mtl", "newmtl Stone\nKd .5\nKs 0.25\nNs .5e2\nd .75\n");
  // The numbers read as 0.25, 0 and 0.5. There is no d line, and the expected opacity is then 1.
  Write("signs.mtl", "newmtl Stone\nKd +.25 0. 5E-1\n");
  // Blank and comment-only libraries define no Stone, yet the sources that use them still say
  // "usemtl Stone"; the import must accept that without a word.
  Write("blank.mtl", "\n\n");
  Write("comment.mtl", "# none\n");
  // The bounds follow from the source with y negated: a top of .25 gives a lowest y of -0.25, and
  // 1.E0 gives -1. In the second case the largest x is the +2. of the first vertex, and its
  // texture coordinate has one number only.
  const struct {
    const char* what;
    std::string text;
    float minY, maxX;    // the box, turned y-down
    std::string colour;  // of material "Stone" where given
  } cases[] = {
      {"points without a leading digit",
       "o A\nv .5 0 0\nv 0 .25 0\nv -.5 0 0\nvt .5 .5\nvn 0 0 .5\n"
       "f 1/1/1 2/1/1 3/1/1\n",
       -0.25f, 0.5f, ""},
      {"signs, trailing points and exponents", "o A\nv +2. 0 0\nv 0 1.E0 0\nv -0 +.5e-1 0\nvt .5\nf 1/1 2/1 3/1\n", -1,
       2, ""},
      {"a colour of one number is grey", "mtllib grey.mtl\no A\nv 1 0 0\nv 0 1 0\nv 0 0 0\nusemtl Stone\nf 1 2 3\n", -1,
       1, "0.500 0.500 0.500 0.750"},
      {"signed, trailing-point and exponent colour numbers",
       "mtllib signs.mtl\no A\nv 1 0 0\nv 0 1 0\nv 0 0 0\nusemtl Stone\nf 1 2 3\n", -1, 1, "0.250 0.000 0.500 1.000"},
      {"a library of blank lines", "mtllib blank.mtl\no A\nv 1 0 0\nv 0 1 0\nv 0 0 0\nusemtl Stone\nf 1 2 3\n", -1, 1,
       ""},
      {"a library of a comment", "mtllib comment.mtl\no A\nv 1 0 0\nv 0 1 0\nv 0 0 0\nusemtl Stone\nf 1 2 3\n", -1, 1,
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string in = Write("forms.obj", c.text), out = (dir_ / "forms.vtr").string();
    // Without this, the model of the case before could stand in for one that was not written.
    fs::remove(out);
    const auto r = Tool("model import " + in + " " + out);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    const auto shown = Tool("model info " + out);
    ASSERT_EQ(shown.status, 0) << shown.out;
    const Info info = ParseInfo(shown.out);
    // Each source above has exactly one face of three corners.
    EXPECT_EQ(info.triangles, 1) << shown.out;
    EXPECT_NEAR(info.box[1], c.minY, 0.02f) << shown.out;
    EXPECT_NEAR(info.box[3], c.maxX, 0.02f) << shown.out;
    if (!c.colour.empty()) {
      ASSERT_TRUE(info.colourOf.count("Stone")) << shown.out;
      EXPECT_EQ(info.colourOf.at("Stone"), c.colour);
    }
  }
}

}  // namespace

namespace {

// Pixel (x, y) of a PNG the render wrote.
struct Picture {
  ge::Image image;
  // Rows follow each other without gaps at four bytes a pixel: in a picture 480 wide, (240, 136)
  // starts at byte (136 * 480 + 240) * 4 = 262080. The pointer leads into this Picture's own data,
  // so the Picture has to outlive it, and x and y must lie inside the image.
  const uint8_t* At(uint32_t x, uint32_t y) const { return &image.rgba[(y * image.width + x) * 4]; }
};

// Uses EXPECT because the fatal ASSERT macros cannot be used in a function that returns a value.
// The size is checked because the tests sample fixed positions, with (240, 136) as the centre of
// 480 x 272.
Picture Load(const std::string& path) {
  Picture p;
  std::string error;
  EXPECT_TRUE(ge::ReadPng(path, p.image, &error)) << error;
  EXPECT_EQ(p.image.width, 480u);
  EXPECT_EQ(p.image.height, 272u);
  return p;
}

TEST_F(ModelImport, ScrollGivesTexturedLayersAnOffsetToMove) {
  ge::Image tex;
  tex.width = 2, tex.height = 2;
  // Four white, opaque pixels of four bytes each.
  tex.rgba.assign(16, 255);
  std::string error;
  ASSERT_TRUE(ge::WritePng((dir_ / "stripes.png").string(), tex, &error)) << error;
  // Both materials are used by faces with texture coordinates, but only Water names a picture.
  // That difference is what decides whether a layer may get an offset.
  Write("w.mtl", "newmtl Water\nKd 1 1 1\nmap_Kd stripes.png\nnewmtl Bank\nKd 0.5 0.4 0.2\n");
  Write("river.obj",
        "mtllib w.mtl\no River\nv 0 0 0\nv 1 0 0\nv 1 0 1\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
        "usemtl Water\nf 1/1 2/2 3/3\nusemtl Bank\nf 1/1 3/3 4/4\n");
  // The same source is imported without and with the option, into two files, so the offset can be
  // put down to --scroll and nothing else.
  for (bool scroll : {false, true}) {
    const std::string vtr = (dir_ / (scroll ? "scroll.vtr" : "still.vtr")).string();
    const auto r = Tool("model import " + (dir_ / "river.obj").string() + " " + vtr + (scroll ? " --scroll" : ""));
    ASSERT_EQ(r.status, 0) << r.out;
    std::ifstream in(vtr, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    GuestCopy copy(bytes);
    // The model lies inside the copy, and the chunks found below point into it, so the copy must
    // stay alive until the last check of this pass.
    auto* model = copy.As<VtgModelFile>();
    // Has to succeed before the lists, names and layers of the model are walked.
    ASSERT_EQ(VtgModelFile__Relocate(model, copy.size), 0);
    const VtgChunk* bank = nullptr;
    const VtgChunk* water = nullptr;
    // The materials are picked by name, so the test does not depend on the order in which the
    // importer writes them.
    for (uint32_t i = 0; i < VtgChunk__GetListCount(&model->root, 0); ++i) {
      const std::string name = VtgModel__GetMaterialName(&model->root, i);
      const VtgChunk* layer = VtgMaterial__GetLayer(VtgChunk__GetListItem(&model->root, 0, i), 0);
      if (name == "Bank") bank = layer;
      if (name == "Water") water = layer;
    }
    // Fatal, because the checks that follow pass both pointers on.
    ASSERT_NE(bank, nullptr);
    ASSERT_NE(water, nullptr);
    EXPECT_FALSE(VtgLayer__HasUvTransform(bank)) << "only textured layers move";
    // Compared with zero first, so that any non-zero answer counts as true against the bool.
    EXPECT_EQ(VtgLayer__HasUvTransform(water) != 0, scroll);
    if (scroll) {
      EXPECT_TRUE(VtgUvTransform__HasOffset(VtgLayer__GetUvTransform(water)));
    }
  }
}

TEST_F(ModelImport, RenderShowsTheModelItsColoursAndItsTexture) {
  // A square facing the default eye, its left half red and its right half blue
  // in a 4 x 2 texture, and an untextured orange copy.
  ge::Image tex;
  tex.width = 4, tex.height = 2;
  for (uint32_t y = 0; y < 2; ++y)
    for (uint32_t x = 0; x < 4; ++x) {
      // Columns 0 and 1 are red, 2 and 3 blue, and both rows are alike.
      const uint8_t px[4] = {uint8_t(x < 2 ? 255 : 0), 0, uint8_t(x < 2 ? 0 : 255), 255};
      tex.rgba.insert(tex.rgba.end(), px, px + 4);
    }
  std::string error;
  ASSERT_TRUE(ge::WritePng((dir_ / "halves.png").string(), tex, &error)) << error;
  Write("sq.mtl", "newmtl Plain\nKd 1 0.5 0\nnewmtl Halves\nKd 1 1 1\nmap_Kd halves.png\n");
  const std::string square = "v -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  Write("plain.obj", "mtllib sq.mtl\no Square\n" + square + "usemtl Plain\nf 1/1 2/2 3/3 4/4\n");
  Write("halves.obj", "mtllib sq.mtl\no Square\n" + square + "usemtl Halves\nf 1/1 2/2 3/3 4/4\n");
  // Import writes the texture's picture into this folder and render looks for it there, so both
  // commands must be given the same path.
  const std::string pics = (dir_ / "pictures").string();
  for (const char* name : {"plain", "halves"}) {
    const std::string obj = (dir_ / (std::string(name) + ".obj")).string();
    const std::string vtr = (dir_ / (std::string(name) + ".vtr")).string();
    const auto r = Tool("model import " + obj + " " + vtr + " --pictures " + pics);
    ASSERT_EQ(r.status, 0) << r.out;
    const auto d = Tool("model render " + vtr + " " + (dir_ / name).string() + ".png --pictures " + pics);
    ASSERT_EQ(d.status, 0) << d.out;
  }
  // The picture keeps the stem of the source texture: halves.png becomes halves.gim.
  EXPECT_TRUE(fs::exists(dir_ / "pictures/halves.gim"));
  const Picture plain = Load((dir_ / "plain.png").string()), halves = Load((dir_ / "halves.png").string());
  // The material is 1, 0.5, 0, so the centre should be near 255, 128, 0. The limits are wide
  // enough for rounding in the drawing but still tell orange from red, yellow and white.
  const uint8_t *centre = plain.At(240, 136), *corner = plain.At(5, 5);
  EXPECT_GT(centre[0], 200);
  EXPECT_GT(centre[1], 80);
  EXPECT_LT(centre[1], 170);
  EXPECT_LT(centre[2], 40);
  // The three values OR to zero only if each of them is zero.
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
  // Kept in a variable because At returns a pointer into the picture; taken from a temporary, it
  // would dangle by the next line.
  const Picture behindPicture = Load((dir_ / "back.png").string());
  const uint8_t* behind = behindPicture.At(240, 136);
  EXPECT_EQ(behind[0] | behind[1] | behind[2], 0);
}

// Pictures with their left half red and their right half blue, laid out by
// hand in each format: a TGA stored from its bottom row up, a 24-bit BMP
// (bottom row first, rows padded to four bytes) and a PNG.
std::string HalvesTga(uint32_t w, uint32_t h) {
  // The header is 18 bytes, and what is not set below stays zero.
  std::string t(18, '\0');
  t[2] = 2;  // uncompressed true colour
  // Width and height are stored low byte first: 1024 becomes 0x00, 0x04.
  t[12] = char(w & 0xFF), t[13] = char(w >> 8), t[14] = char(h & 0xFF), t[15] = char(h >> 8);
  t[16] = 32, t[17] = 8;  // 8 bits of alpha, origin at the bottom left
  // Pixels are stored blue, green, red, alpha, so the first string is red and the second blue. The
  // explicit length of 4 is needed because a literal would otherwise end at its first zero byte.
  // The rows are all alike, so the picture shows left and right but cannot show a flip from top to
  // bottom.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) t += x < w / 2 ? std::string("\0\0\xFF\xFF", 4) : std::string("\xFF\0\0\xFF", 4);
  return t;
}

std::string HalvesBmp(uint32_t w, uint32_t h) {
  // Rounds the row up to a multiple of four: 6 pixels take 18 bytes and the row 20.
  const uint32_t row = (w * 3 + 3) / 4 * 4;
  // Appends the lowest `bytes` bytes of v, low byte first, as BMP stores its numbers.
  auto put = [](std::string& s, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s += char(v >> (8 * i) & 0xFF);
  };
  std::string b = "BM";
  // The pixels start at byte 54, after a file header of 14 bytes and an info header of 40; the
  // file size is that plus the rows with their padding.
  put(b, 54 + row * h, 4), put(b, 0, 4), put(b, 54, 4);
  // The info header opens with its own size, then width, height, one plane, 24 bits a pixel, no
  // compression and the size of the pixel data. The positive height is what marks the bottom row
  // as first.
  put(b, 40, 4), put(b, w, 4), put(b, h, 4), put(b, 1, 2), put(b, 24, 2), put(b, 0, 4), put(b, row * h, 4);
  put(b, 2835, 4), put(b, 2835, 4), put(b, 0, 4), put(b, 0, 4);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) b += x < w / 2 ? std::string("\0\0\xFF", 3) : std::string("\xFF\0\0", 3);
    // The filler must match the row size computed above, or each following row would be read
    // shifted.
    b += std::string(row - w * 3, '\0');
  }
  return b;
}

// Leaves the picture on disk and also returns the file's bytes, so a caller can either name the
// file or embed it in a data URI.
std::string HalvesPng(const fs::path& file, uint32_t w, uint32_t h) {
  ge::Image img;
  img.width = w, img.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t px[4] = {uint8_t(x < w / 2 ? 255 : 0), 0, uint8_t(x < w / 2 ? 0 : 255), 255};
      img.rgba.insert(img.rgba.end(), px, px + 4);
    }
  std::string error;
  const std::string path = file.string();
  EXPECT_TRUE(ge::WritePng(path, img, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A glTF square facing the default eye with material "Pic", whose texture is
// image 0 as `image` gives it; `bytes` (a .glb's binary chunk) follows the
// square's own buffer in buffer 0 as bufferView 3.
std::string SquareGltf(const std::string& image, const std::string& bytes = "", bool binary = false) {
  // Four positions (48 bytes), then four texture coordinates (32 bytes). glTF counts v from the
  // top of the picture, so the two lower corners have v = 1, the reverse of the OBJ and Collada
  // squares.
  std::vector<float> f = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0, 0, 1, 1, 1, 1, 0, 0, 0};
  std::string buffer(92, '\0');
  // Copies the floats, and below them the indices, in the machine's own byte order; glTF wants low
  // byte first, so this suits a little-endian host.
  std::memcpy(buffer.data(), f.data(), 80);
  const uint16_t index[6] = {0, 1, 2, 0, 2, 3};
  // Six 16-bit indices fill bytes 80 to 91 and bring the square's own data to 92 bytes, the offset
  // at which bufferView 3 begins.
  std::memcpy(buffer.data() + 80, index, 12);
  // The padding to a multiple of four is what a .glb asks of its binary chunk: a TGA of 4 x 2 has
  // 18 + 32 = 50 bytes, 92 + 50 = 142, padded to 144.
  std::string all = buffer + bytes;
  while (all.size() % 4) all += '\0';
  // In a .glb the buffer has no uri, which makes it stand for the binary chunk. The text form
  // embeds only the square's 92 bytes, so `bytes` has an effect as picture data only when binary
  // is true.
  const std::string source = binary ? R"("byteLength": )" + std::to_string(all.size())
                                    : R"("byteLength": 92, "uri": "data:application/octet-stream;base64,)" +
                                          testutil::Base64(std::vector<uint8_t>(buffer.begin(), buffer.end())) + "\"";
  std::string json = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
 "nodes": [{"name": "Sq", "mesh": 0}],
 "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1}, "indices": 2, "material": 0}]}],
 "materials": [{"name": "Pic", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
 "textures": [{"source": 0}], "images": [)" +
                     image + R"(], "buffers": [{)" + source + R"(}],
 "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48}, {"buffer": 0, "byteOffset": 48, "byteLength": 32},
  {"buffer": 0, "byteOffset": 80, "byteLength": 12},
  {"buffer": 0, "byteOffset": 92, "byteLength": )" +
                     std::to_string(bytes.size()) + R"(}],
 "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3", "min": [-1, -1, 0], "max": [1, 1, 0]},
  {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
  {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}]})";
  // The JSON chunk of a .glb must be a multiple of four long as well, and is filled with spaces so
  // that it stays valid JSON.
  if (!binary) return json;
  while (json.size() % 4) json += ' ';
  auto u32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
  // The 28 is the file header of 12 bytes plus a header of 8 bytes for each of the two chunks.
  // Both paddings must be done before this point, since the lengths are taken from the finished
  // strings.
  return u32(0x46546C67) + u32(2) + u32(uint32_t(28 + json.size() + all.size())) + u32(uint32_t(json.size())) +
         u32(0x4E4F534A) + json + u32(uint32_t(all.size())) + u32(0x004E4942) + all;
}

// The same square in Collada, its texture an image named `file`.
std::string SquareDae(const std::string& file) {
  // The diffuse texture reaches the file in steps: sampler "samp", surface "surf", image "img",
  // and its init_from. The name "uv" is tied to texture coordinate set 0 where the material is
  // bound to the geometry. The path goes into the XML unescaped, so it must hold no markup
  // characters.
  return R"(<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
 <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
 <library_images><image id="img" name="img"><init_from>)" +
         file + R"(</init_from></image></library_images>
 <library_effects><effect id="fx"><profile_COMMON>
  <newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
  <newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
  <technique sid="t"><lambert><diffuse><texture texture="samp" texcoord="uv"/></diffuse></lambert></technique>
 </profile_COMMON></effect></library_effects>
 <library_materials><material id="Pic" name="Pic"><instance_effect url="#fx"/></material></library_materials>
 <library_geometries><geometry id="sq"><mesh>
  <source id="pos"><float_array id="pa" count="12">-1 -1 0 1 -1 0 1 1 0 -1 1 0</float_array>
   <technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/>
    <param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
  <source id="tc"><float_array id="ta" count="8">0 0 1 0 1 1 0 1</float_array>
   <technique_common><accessor source="#ta" count="4" stride="2"><param name="S" type="float"/>
    <param name="T" type="float"/></accessor></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#pos"/></vertices>
  <triangles material="m" count="2"><input semantic="VERTEX" source="#v" offset="0"/>
   <input semantic="TEXCOORD" source="#tc" offset="0" set="0"/><p>0 1 2 0 2 3</p></triangles>
 </mesh></geometry></library_geometries>
 <library_visual_scenes><visual_scene id="s"><node id="Sq" name="Sq"><instance_geometry url="#sq"><bind_material>
  <technique_common><instance_material symbol="m" target="#Pic">
   <bind_vertex_input semantic="uv" input_semantic="TEXCOORD" input_set="0"/></instance_material></technique_common>
 </bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
 <scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
)";
}

TEST_F(ModelImport, TexturesOfEveryFormatPlaceAndSizeComeThrough) {
  // Used twice: its bytes go into the data URI case.
  const std::string png = HalvesPng(dir_ / "halves.png", 4, 2);
  HalvesPng(dir_ / "textures/halves64.png", 64, 32);  // JPEG keeps solid halves of this size
  Write("textures/halves.tga", HalvesTga(4, 2));
  Write("textures/halves.bmp", HalvesBmp(6, 3));
  // Neither side is a power of two, which forces a resample.
  HalvesPng(dir_ / "textures/odd.png", 211, 211);
  Write("textures/big.tga", HalvesTga(1024, 600));
  // The paths are relative to models/, where the library and the sources lie. Rooted names a drive
  // and folders that need not exist here; only its last part, beside.tga, matches a file next to
  // the source. Missing has an orange Kd to fall back on.
  Write("models/sq.mtl",
        "newmtl TGA\nmap_Kd ../textures/halves.tga\nnewmtl Backslash\nmap_Kd ..\\textures\\halves.tga\n"
        "newmtl Odd\nmap_Kd ../textures/odd.png\nnewmtl Big\nmap_Kd ../textures/big.tga\n"
        "newmtl Rooted\nmap_Kd C:\\Users\\artist\\textures\\beside.tga\n"
        "newmtl Missing\nKd 1 0.5 0\nmap_Kd ../textures/nowhere.png\n");
  Write("models/beside.tga", HalvesTga(4, 2));
  const std::string square = "o Square\nv -1 -1 0\nv 1 -1 0\nv 1 1 0\nv -1 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n";
  // Each source uses one material of the shared library. The cases that expect no output thus also
  // show that Missing's absent picture is not mentioned unless a face uses that material.
  auto obj = [&](const std::string& material) {
    return "mtllib sq.mtl\n" + square + "usemtl " + material + "\nf 1/1 2/2 3/3 4/4\n";
  };
  // The JPEG is made with the convert command from the 64 x 32 PNG. If the command is absent or
  // fails, only the JPEG case is left out.
  const bool jpeg =
      std::system("command -v convert >/dev/null 2>&1") == 0 &&
      std::system(("cd " + dir_.string() + " && convert textures/halves64.png textures/halves.jpg").c_str()) == 0;
  // The sizes in the notes are powers of two of at most 512: 211 goes to 256, 6 x 3 to 8 x 4, and
  // 1024 x 600 to 512 x 512. Pictures of 4 x 2 and 64 x 32 already fit and bring no note. The .glb
  // case labels its TGA as image/png, so the format has to be told from the bytes.
  const struct {
    const char* what;
    std::string file, text;
    std::string note;  // the one line the import prints, "" for none
    bool textured;     // else drawn in the material's orange
  } cases[] = {
      {"TGA beside an OBJ", "models/tga.obj", obj("TGA"), "", true},
      {"a Windows path", "models/backslash.obj", obj("Backslash"), "", true},
      {"a path from a drive, found beside the source", "models/rooted.obj", obj("Rooted"), "", true},
      {"211x211", "models/odd.obj", obj("Odd"), "texture ../textures/odd.png is 211x211: resampled to 256x256", true},
      {"1024x600", "models/big.obj", obj("Big"), "texture ../textures/big.tga is 1024x600: resampled to 512x512", true},
      {"BMP through a Collada image", "models/sq.dae", SquareDae("../textures/halves.bmp"),
       "texture ../textures/halves.bmp is 6x3: resampled to 8x4", true},
      {"PNG in a glTF data URI", "models/uri.gltf",
       SquareGltf(R"({"uri": "data:image/png;base64,)" +
                  testutil::Base64(std::vector<uint8_t>(png.begin(), png.end())) + "\"}"),
       "", true},
      {"TGA in a .glb buffer", "models/bin.glb",
       SquareGltf(R"({"bufferView": 3, "mimeType": "image/png"})", HalvesTga(4, 2), true), "", true},
      {"JPEG named by a glTF", "models/jpeg.gltf", SquareGltf(R"({"uri": "..\\textures\\halves.jpg"})"), "", jpeg},
      {"a texture file that is not there", "models/missing.obj", obj("Missing"),
       "texture ../textures/nowhere.png: no such file from the source's folder; drawn in its material's colour", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Goes by the word JPEG in the case's description, so that word must stay there.
    if (std::string(c.what).find("JPEG") != std::string::npos && !jpeg) continue;  // no convert to write one
    const std::string in = Write(c.file, c.text), vtr = (dir_ / "sq.vtr").string(), pics = (dir_ / "pics").string();
    // Removes the pictures of the case before, which could otherwise be drawn in place of ones
    // this import did not write. The check for an absent folder further down needs it too.
    fs::remove_all(pics);
    const auto r = Tool("model import " + in + " " + vtr + " --pictures " + pics);
    ASSERT_EQ(r.status, 0) << r.out;
    // The whole output is compared, so a second note, or any note where none is due, fails the
    // case.
    EXPECT_EQ(r.out, c.note.empty() ? "" : "vosktool model: " + in + ": " + c.note + "\n");
    const auto d = Tool("model render " + vtr + " " + (dir_ / "sq.png").string() + " --pictures " + pics);
    ASSERT_EQ(d.status, 0) << d.out;
    const Picture shot = Load((dir_ / "sq.png").string());
    // The same two points as in the render test, one in the middle of each half of the square.
    const uint8_t *left = shot.At(200, 136), *right = shot.At(280, 136);
    if (c.textured) {
      EXPECT_GT(left[0], 150);
      EXPECT_LT(left[2], 60);
      EXPECT_GT(right[2], 150);
      EXPECT_LT(right[0], 60);
    } else {
      EXPECT_FALSE(fs::exists(pics)) << "no picture for a texture that is not there";
      // Without its texture the square has one colour throughout, so both halves must show the
      // orange of Kd 1 0.5 0.
      for (const uint8_t* px : {left, right}) {
        EXPECT_GT(px[0], 200);
        EXPECT_GT(px[1], 80);
        EXPECT_LT(px[2], 40);
      }
    }
  }
}

TEST_F(ModelImport, AConcavePolygonKeepsItsNotchEmpty) {
  // An L of six corners, wound counter-clockwise: the top right quarter of
  // its box is the notch.
  Write("l.mtl", "newmtl Plain\nKd 1 1 1\n");
  // The corner at (0, 0) is the one that turns inwards. The box runs from -1 to 1 both ways, so
  // the four quarters meet in the centre of the render.
  const std::string in = Write("l.obj",
                               "mtllib l.mtl\no L\nv -1 -1 0\nv 1 -1 0\nv 1 0 0\nv 0 0 0\nv 0 1 0\nv -1 1 0\n"
                               "usemtl Plain\nf 1 2 3 4 5 6\n");
  const std::string vtr = (dir_ / "l.vtr").string(), shot = (dir_ / "l.png").string();
  ASSERT_EQ(Tool("model import " + in + " " + vtr).status, 0);
  const auto d = Tool("model render " + vtr + " " + shot);
  ASSERT_EQ(d.status, 0) << d.out;
  const Picture p = Load(shot);
  // One point in each filled quarter, 40 pixels from the centre both ways. Rows count downwards,
  // so y = 96 is the upper half and (280, 96), checked last, lies in the notch.
  for (const auto& [x, y] : {std::pair{200u, 96u}, {200u, 176u}, {280u, 176u}})
    EXPECT_GT(p.At(x, y)[0], 150) << x << "," << y;
  EXPECT_EQ(p.At(280, 96)[0] | p.At(280, 96)[1] | p.At(280, 96)[2], 0);
}

// The sample disc's sources, imported as its build imports them, give the
// bytes they gave before the importer learnt other formats and statements:
// FNV-1a of each output. A change to the sources or the writers moves these on purpose.
uint64_t Fnv(const std::vector<fs::path>& files) {
  // The hash carries on from one file to the next, so the order of the files counts, while their
  // names and where one ends and the next begins do not.
  uint64_t h = 0xcbf29ce484222325ull;
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    // The cast to uint8_t matters where char is signed: a byte of 0x80 or more would otherwise be
    // widened with its sign and flip the upper bits of the hash.
    for (std::istreambuf_iterator<char> it(in), end; it != end; ++it) h = (h ^ uint8_t(*it)) * 0x100000001b3ull;
  }
  return h;
}

TEST_F(ModelImport, TheSampleDiscSourcesImportByteForByte) {
  const fs::path field = fs::path(VOSK_SOURCE_DIR) / "data/sample/field";
  const fs::path made = dir_ / "made", pics = dir_ / "pics";
  fs::create_directories(made);
  // The glTF figures are not read from the source folder but written by this script into `made`,
  // so the test needs python3 and the script must finish before the cases that name {made}.
  const auto py = testutil::RunCommand("python3 " + (field / "figures.py").string() + " " + made.string());
  ASSERT_EQ(py.status, 0) << py.out;
  // An empty list of outputs stands for all files in the motions folder, as the motion import
  // writes many.
  const struct {
    std::string command;
    std::vector<std::string> outputs;  // in dir_
    uint64_t fnv;
  } cases[] = {
      {"model import " + (field / "m000/main_map1.obj").string() + " {dir}/a.vtr --up none --pictures {pics}",
       {"a.vtr"},
       0x491508136ef289ecull},
      {"model import " + (field / "m000/main_map2.obj").string() + " {dir}/a.vtr --up none --pictures {pics}",
       {"a.vtr"},
       0x052e3ed5486e34fbull},
      {"model import " + (field / "m000/main_map3.obj").string() + " {dir}/a.vtr --up none --pictures {pics}",
       {"a.vtr"},
       0xf966f5d2ae5fd947ull},
      {"model import " + (field / "m000/main_map4.obj").string() + " {dir}/a.vtr --up none --pictures {pics}",
       {"a.vtr"},
       0x34e8450e113c6cc9ull},
      {"collision import " + (field / "m000/main_map.obj").string() + " {dir}/a.vtc --up none",
       {"a.vtc"},
       0x29d7e945044a81aaull},
      {"collision import " + (field / "m000/ne2_battle.obj").string() + " {dir}/a.vtc --up none",
       {"a.vtc"},
       0x808aa5c2583ea41cull},
      {"model import {made}/sin_00.gltf {dir}/a.vtr --pictures {pics}", {"a.vtr"}, 0x16be5740f960e8a8ull},
      {"model import {made}/ozi_00.gltf {dir}/a.vtr --pictures {pics}", {"a.vtr"}, 0xa96edbe6a337cc86ull},
      {"model import {made}/sui_00.gltf {dir}/a.vtr --pictures {pics}", {"a.vtr"}, 0xc9b23f04e2d302a5ull},
      {"motion import {made}/sin_00.gltf {dir}/motions", {}, 0x7f9fa50e722d6f12ull},
  };
  for (const auto& c : cases) {
    std::string cmd = c.command;
    // Fills in the placeholders. The search starts from the front again after each replacement, so
    // a path that itself contained its placeholder would keep the loop going for ever.
    for (const auto& [key, value] : {std::pair<std::string, std::string>{"{dir}", dir_.string()},
                                     {"{made}", made.string()},
                                     {"{pics}", pics.string()}})
      for (size_t at = cmd.find(key); at != std::string::npos; at = cmd.find(key)) cmd.replace(at, key.size(), value);
    SCOPED_TRACE(cmd);
    // Made for every case but filled only by the motion import, which comes once; its listing
    // therefore holds that command's files and no others.
    fs::create_directories(dir_ / "motions");
    const auto r = Tool(cmd);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    std::vector<fs::path> files;
    for (const std::string& o : c.outputs) files.push_back(dir_ / o);
    if (files.empty()) {
      for (const auto& e : fs::directory_iterator(dir_ / "motions")) files.push_back(e.path());
      // A directory listing comes in no fixed order, and the hash depends on the order.
      std::sort(files.begin(), files.end());
      EXPECT_EQ(files.size(), 81u);
    }
    // On a mismatch the new hash is printed in hexadecimal, in the form the table uses.
    EXPECT_EQ(Fnv(files), c.fnv) << std::hex << Fnv(files);
    // The model commands are given a pictures folder, yet it must not be created when there is
    // nothing to put in it.
    EXPECT_FALSE(fs::exists(pics)) << "the sample's models name no texture";
  }
}

}  // namespace
