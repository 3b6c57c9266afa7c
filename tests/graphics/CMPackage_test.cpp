// Resource packages: loading plain and LZS files, names, folders, chains,
// model preparation, refusals, and the volatile-memory area across a suspend.
#include "graphics/CMPackage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/CMFileMng.h"
#include "core/CMHeapMng.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "platform/VolatileMem.h"
#include "tests/common/HandPackage.h"
#include "tools/writers/LzsWriter.h"
#include "tools/writers/PackageWriter.h"
#include "tools/writers/VtgWriter.h"
#include "vtg/VtgCollision.h"
#include "vtg/VtgModel.h"
#include "vtg/VtgMotion.h"

namespace {

using writers::PackageEntry;

// Builds small packages with the writers and checks what CMPackage makes of them, from a heap
// block (Blob) or from files in a temporary disc folder (CMPackageFiles). Model, Motion and
// Collision feed Entries, the sample that most of the larger tests load whole or damage at known
// offsets. Loading turns offsets into pointers and prepares models, and the static Find functions
// then search a package and those chained after it. The last test follows one package through
// load, suspend and resume in the volatile area, where its data is gone until it is reloaded.
writers::ModelDesc Model()
{
    writers::ModelDesc d;
    // The number beside each layer is its blend preset. mat_a mixes a 2 with a 16 and mat_b has
    // two 2s, so the tests can tell a change per layer from a step per material.
    d.materials = {{"mat_a", {{"t0", 2}, {"t1", 16}}}, {"mat_b", {{"t0", 2}, {"t1", 2}}}};
    d.nodes = {{"root", -1, writers::Identity(), {}}};
    return d;
}

// Gives a motion that loads as it is; the death test spoils byte 8 of it to get one that is
// refused.
std::vector<uint8_t> Motion()
{
    writers::MotionDesc d;
    d.values = {0.0f};
    d.tracks = {{"root", 2, {0, 0}}};
    return writers::WriteMotion(d);
}

// Gives a collision file that loads as it is; the death test overwrites its first byte.
std::vector<uint8_t> Collision()
{
    writers::CollisionDesc d;
    writers::ShapeDesc s;
    s.tree.leaf = true;
    d.groups = {{"floor", 1, {s}}};
    d.names = {"grass"};
    return writers::WriteCollision(d);
}

// The order matters: the refusal test patches the first and the sixth root entry by offset. Both
// models hold the same bytes, so any difference after loading comes from their names. The folder
// contains an entry with its own name to show which of the two a search meets first.
std::vector<PackageEntry> Entries()
{
    return {
        {writers::kPackFolder, "chars", {}, {{0, "a.bin", {1, 2, 3}, {}}, {0, "b.bin", {4}, {}}, {0, "chars", {5}, {}}}},
        {writers::kPackModel, "hero.vtr", writers::WriteModel(Model()), {}},
        {writers::kPackModel, "m01_main_map.vtr", writers::WriteModel(Model()), {}},
        {writers::kPackMotion, "walk.vtm", Motion(), {}},
        {writers::kPackCollision, "map.vtc", Collision(), {}},
        {0, "x[1]", {6}, {}},
    };
}

// Package data in guest memory, freed by the test.
struct Blob {
    explicit Blob(const std::vector<uint8_t> &b)
        : size(uint32_t(b.size())), p(static_cast<uint8_t *>(GetHeapMng()->Alloc(size, 16, 1)))
    {
        std::memcpy(p, b.data(), b.size());
    }
    // A package built over this block points into it and does not free it, so the Blob has to be
    // declared first and outlive the package.
    ~Blob() { GetHeapMng()->Free(p); }
    // Stays ahead of p: members are initialised in the order they are declared, and the allocation
    // for p reads size.
    uint32_t size;
    uint8_t *p;
};

// Reads the preset straight from the layer's raw data. List 0 of the root holds the materials;
// both indices must exist, as nothing is checked here.
uint32_t Preset(VtgModelFile *m, uint32_t mat, uint32_t layer)
{
    return VtgRd32(VtgMaterial__GetLayer(VtgChunk__GetListItem(&m->root, 0, mat), layer)->data.get() + kVtgLayerBlendPreset);
}

// The counter belongs to the material and goes up when preparation changes its layers.
uint32_t Counter(VtgModelFile *m, uint32_t mat)
{
    return VtgRd32(VtgChunk__GetListItem(&m->root, 0, mat)->data.get() + kVtgMaterialCounter);
}

TEST(CMPackageNames, FoldingRule)
{
    struct Case {
        const char *a, *b;
        int expected;
    };
    // The result is only 0 for equal or 1 for different, not an order: "hero" against "hero.vtr"
    // gives 1 either way round. The fold of subtracting 32 runs past 'z', so '}' (125) also
    // becomes ']' (93).
    const Case cases[] = {
        {"Hero.VTR", "hero.vtr", 0}, {"hero", "hero.vtr", 1}, {"hero.vtr", "hero", 1}, {"", "", 0},
        {"x{1}", "X[1]", 0},        // 123 folds to 91 like the letters
        {"\xe0", "\xc0", 1},        // bytes of 128 and above compare unchanged
    };
    for (const Case &c : cases) EXPECT_EQ(CompareNameNoCase(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(CMPackageMemory, LookupsFoldersAndPreparedFiles)
{
    Blob b(writers::WritePackage(Entries()));
    CMPackage p(b.p, b.size, nullptr, 1);
    CMPackageEntry *folder = CMPackage::FindEntry(p.GetRoot(), "CHARS");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->type, kPackageFolder);    // the folder before the entry of its name inside it
    // The entry lies inside the folder, yet is found by its bare name: the search goes down into
    // folders.
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindData(&p, "A.bin")), 1);
    EXPECT_EQ(CMPackage::FindSize(&p, "a.bin"), 3u);
    // Names must match over their whole length; one character short or one too many finds nothing.
    EXPECT_EQ(CMPackage::FindData(&p, "a.bi"), nullptr);
    EXPECT_EQ(CMPackage::FindData(&p, "a.binx"), nullptr);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindDataAlt(&p, "X{1}")), 6);

    auto *hero = static_cast<VtgModelFile *>(CMPackage::FindData(&p, "hero.vtr"));
    auto *map = static_cast<VtgModelFile *>(CMPackage::FindData(&p, "m01_main_map.vtr"));
    ASSERT_TRUE(hero && map);
    EXPECT_EQ(hero->state, 1u);
    // Preparation turned this 2 into 16. Layer 1 of the same material was 16 from the start.
    EXPECT_EQ(Preset(hero, 0, 0), 16u);
    EXPECT_EQ(Preset(hero, 1, 0), 16u);
    EXPECT_EQ(Preset(hero, 1, 1), 16u);
    EXPECT_EQ(Counter(hero, 0), 1u);
    EXPECT_EQ(Counter(hero, 1), 1u);     // two layers changed, one step
    // The same model bytes under the main map's name keep their preset of 2, and the counter has
    // not moved.
    EXPECT_EQ(Preset(map, 0, 0), 2u);
    EXPECT_EQ(Counter(map, 0), 0u);
    EXPECT_EQ(static_cast<VtgMotion *>(CMPackage::FindData(&p, "walk.vtm"))->state, 0u);
    EXPECT_EQ(static_cast<VtgCollision *>(CMPackage::FindData(&p, "map.vtc"))->state, 0u);
    EXPECT_EQ(CMPackage::FindModelOrDummy(&p, "nobody.vtr"), nullptr);
}

TEST(CMPackageMemory, EmptyListsAndRefusedEntries)
{
    Blob empty(writers::WritePackage({}));
    CMPackage e(empty.p, empty.size, nullptr, 1);
    EXPECT_EQ(CMPackage::FindEntry(e.GetRoot(), ""), nullptr);

    std::vector<uint8_t> bytes = writers::WritePackage(Entries());
    // Root entries are 48 bytes each, so 48 * 5 + 8 = 248 is the size word of the sixth. Offset 4
    // is where the first entry keeps the offset of its children; 0 there would send a search round
    // the root list without end.
    writers::Put32(bytes, 48 * 5 + 8, 0x10000);                 // "x[1]" claims more than the package holds
    writers::Put32(bytes, 4, 0);                                 // the folder leads back to the root list
    Blob b(bytes);
    // The refusal reports that something was wrong, but it drops only the bad entries: the lookups
    // below still find the model between them.
    EXPECT_EQ(CMPackage::Relocate(reinterpret_cast<CMPackageEntry *>(b.p), b.size), kPackageRefused);
    // The last argument is 0 because Relocate has already run on this block by hand; the tests
    // that pass 1 leave that step to the constructor.
    CMPackage p(b.p, b.size, nullptr, 0);
    EXPECT_EQ(CMPackage::FindData(&p, "x[1]"), nullptr);
    EXPECT_EQ(CMPackage::FindData(&p, "a.bin"), nullptr);
    EXPECT_NE(CMPackage::FindData(&p, "hero.vtr"), nullptr);
}

// A folder's size says nothing about its children's data: the package holds
// it wherever it lies, but never past the package's end.
TEST(CMPackageMemory, FolderChildrenAreBoundedByThePackage)
{
    struct Case {
        const char *what;
        uint32_t folderSize;
        uint32_t patchAt, patch;    // patchAt 0: none
        bool bInPackage;
    };
    // In the last case the patch is the size word of the record at 144. The data of b.bin starts
    // at 196, so 9 bytes end at 205, one past the package's 204; 8 would still fit.
    const Case cases[] = {
        {"folder size is its child list", testutil::kHandPackageListOnly, 0, 0, true},
        {"folder size covers its children's data", testutil::kHandPackageWithData, 0, 0, true},
        {"b.bin runs one byte past the package", testutil::kHandPackageListOnly, 144 + 8, 9, false},
    };
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = testutil::HandPackage(c.folderSize);
        // The fixed offsets below (192, 196 and 200) hold only for this layout, so a changed
        // hand-made package stops the test here.
        ASSERT_EQ(bytes.size(), 204u);
        if (c.patchAt) writers::Put32(bytes, c.patchAt, c.patch);
        Blob b(bytes);
        EXPECT_EQ(CMPackage::Relocate(reinterpret_cast<CMPackageEntry *>(b.p), b.size),
                  c.bInPackage ? kPackageOk : kPackageRefused) << c.what;
        CMPackage p(b.p, b.size, nullptr, 0);
        EXPECT_EQ(CMPackage::FindData(&p, "a.bin"), b.p + 192) << c.what;
        EXPECT_EQ(CMPackage::FindSize(&p, "a.bin"), 3u) << c.what;
        EXPECT_EQ(CMPackage::FindData(&p, "b.bin"), c.bInPackage ? b.p + 196 : nullptr) << c.what;
        EXPECT_EQ(CMPackage::FindData(&p, "top.bin"), b.p + 200) << c.what;
        // The folder's own size is reported as stored, even where it does not cover its children's
        // data.
        EXPECT_EQ(CMPackage::FindSize(&p, "dir"), c.folderSize) << c.what;
    }
}

TEST(CMPackageChain, FirstHolderWinsAndUnlinkKeepsTheChain)
{
    Blob b1(writers::WritePackage({{0, "shared", {1}, {}}, {0, "karikari_00.vtr", {9}, {}}}));
    Blob b2(writers::WritePackage({{0, "shared", {2}, {}}, {0, "two", {2}, {}}}));
    Blob b3(writers::WritePackage({{0, "three", {3}, {}}}));
    auto *first = new CMPackage(b1.p, b1.size, nullptr, 1);
    auto *second = new CMPackage(b2.p, b2.size, first, 1);
    // Both later packages name first as their predecessor, and the new one still goes to the end:
    // first, second, third.
    auto *third = new CMPackage(b3.p, b3.size, first, 1);
    EXPECT_EQ(first->GetNext(), second);
    EXPECT_EQ(second->GetNext(), third);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindData(first, "shared")), 1);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindData(second, "shared")), 2);
    EXPECT_EQ(CMPackage::FindModelOrDummy(second, "nobody"), nullptr);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindModelOrDummy(first, "nobody")), 9);
    EXPECT_EQ(CMPackage::FindData(nullptr, "shared"), nullptr);
    // Leaving from the middle has to join both neighbours, or the search from first would end
    // early or follow a deleted package.
    delete second;
    EXPECT_EQ(first->GetNext(), third);
    EXPECT_EQ(third->GetPrev(), first);
    EXPECT_EQ(CMPackage::FindData(first, "two"), nullptr);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindData(first, "three")), 3);
    delete third;
    delete first;
}

// Package files on a host disc folder read in loose-file mode.
class CMPackageFiles : public ::testing::Test {
protected:
    // The process id in the folder name keeps test processes running side by side apart. The disc
    // is set before the file manager is created and mounted on it. Lock refusal is a global
    // switch, so it is turned off here in case an earlier test stopped while it was on.
    void SetUp() override
    {
        hosttime::SetClockMode(hosttime::ClockMode::kFree);
        hosttime::SetClockDriver();
        root_ = (std::filesystem::temp_directory_path() / ("vosk-pack-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(root_ + "/PSP_GAME/USRDIR/mapdata");
        ASSERT_TRUE(hostfs::SetDisc(root_));
        ASSERT_NE(CreateFileMng(kFileModeHostLoose), nullptr);
        GetFileMng()->Mount();
        volmem::RefuseLocks(false);
        ProbeVolatileMem();
    }
    // Taken down in reverse: the file manager goes while the disc is still set, and the folder is
    // removed last.
    void TearDown() override
    {
        DestroyFileMng();
        hostfs::ClearDisc();
        std::filesystem::remove_all(root_);
    }
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a package reads it. Of the subfolders only mapdata is created by SetUp.
    void Write(const std::string &path, const std::vector<uint8_t> &bytes)
    {
        std::ofstream(root_ + "/PSP_GAME/USRDIR/" + path, std::ios::binary)
            .write(reinterpret_cast<const char *>(bytes.data()), std::streamsize(bytes.size()));
    }
    std::vector<uint8_t> Packed() const
    {
        std::vector<uint8_t> raw = writers::WritePackage(Entries());
        return writers::LzsEncode(raw.data(), uint32_t(raw.size()));
    }
    std::string root_;
};

TEST_F(CMPackageFiles, PlainAndPackedFilesLoad)
{
    Write("plain.bin", writers::WritePackage(Entries()));
    Write("mapdata/m001.lzs", Packed());
    CMPackage plain("plain.bin", nullptr);
    CMPackage packed("mapdata/m001.lzs", &plain);
    // This map pack goes to the ordinary heap; compare the epc001-0 name in the suspend test.
    EXPECT_FALSE(packed.IsVolatile());
    EXPECT_EQ(plain.GetNext(), &packed);
    EXPECT_EQ(static_cast<VtgModelFile *>(CMPackage::FindData(&packed, "hero.vtr"))->state, 1u);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindData(&packed, "b.bin")), 4);
}

TEST_F(CMPackageFiles, MissingAndOversizedFilesGiveEmptyPackages)
{
    // A constructor has no result to return, so a failed load shows as a null root, and lookups on
    // such a package give null.
    CMPackage missing("mapdata/none.lzs", nullptr);
    EXPECT_EQ(missing.GetRoot(), nullptr);
    // 50000 packed bytes cannot decode in place behind 8 decoded ones.
    std::vector<uint8_t> bad(50000, 0xFF);
    writers::Put32(bad, 0, 8);
    Write("mapdata/bad.lzs", bad);
    CMPackage oversized("mapdata/bad.lzs", nullptr);
    EXPECT_EQ(oversized.GetRoot(), nullptr);
    EXPECT_EQ(CMPackage::FindData(&oversized, "a.bin"), nullptr);
}

TEST_F(CMPackageFiles, BadMotionOrCollisionEndsTheProgramNamingTheFile)
{
    // In this style the child process starts the test again from the top, fixture included, so it
    // writes its files in a folder named after its own id.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::vector<uint8_t> motion = Motion();
    motion[8] = 2;   // wrong version
    std::vector<uint8_t> collision = Collision();
    collision[0] = 'X';
    Write("badmotion.bin", writers::WritePackage({{writers::kPackMotion, "walk.vtm", motion, {}}}));
    Write("badcoll.bin", writers::WritePackage({{writers::kPackCollision, "map.vtc", collision, {}}}));
    // The exit message is matched against the package's file name here and against the entry's
    // name in the next line.
    EXPECT_EXIT(CMPackage("badmotion.bin", nullptr), ::testing::ExitedWithCode(1), "badmotion.bin");
    EXPECT_EXIT(CMPackage("badcoll.bin", nullptr), ::testing::ExitedWithCode(1), "map.vtc");
}

TEST_F(CMPackageFiles, PhasePackLivesInVolatileMemoryAcrossASuspend)
{
    Write("mapdata/epc001-0.lzs", Packed());
    Write("mapdata/epc001-0_tex.lzs", Packed());
    VolatileMemState &vm = GetVolatileMemState();
    {
        // The texture companion of a phase pack does not go to the volatile area, although its
        // name differs only by "_tex".
        CMPackage tex("mapdata/epc001-0_tex.lzs", nullptr);
        EXPECT_FALSE(tex.IsVolatile());
        EXPECT_EQ(vm.present, 0);
    }
    ReloadMainMapPackage();     // nothing present: nothing happens
    EXPECT_EQ(vm.reloaded, 0);
    // A refused lock at load leaves an empty package and the area untouched.
    volmem::RefuseLocks(true);
    {
        CMPackage refused("mapdata/epc001-0.lzs", nullptr);
        EXPECT_EQ(refused.GetRoot(), nullptr);
        EXPECT_EQ(vm.locked, 0);
        EXPECT_EQ(vm.present, 0);
    }
    volmem::RefuseLocks(false);

    // Held by pointer so that the state left after its deletion can be checked at the end.
    auto *p = new CMPackage("mapdata/epc001-0.lzs", nullptr);
    ASSERT_TRUE(p->IsVolatile());
    EXPECT_EQ(static_cast<void *>(p->GetRoot()), vm.area);
    EXPECT_EQ(vm.present, 1);
    EXPECT_EQ(vm.locked, 1);
    // The path is kept because a resume has to read the file again without help from the package's
    // owner.
    EXPECT_STREQ(vm.path, "mapdata/epc001-0.lzs");
    EXPECT_EQ(static_cast<VtgModelFile *>(CMPackage::FindData(p, "hero.vtr"))->state, 1u);

    // Suspend: the area goes back and the system overwrites it.
    UnlockVolatileMem();
    EXPECT_FALSE(volmem::IsLocked());
    ASSERT_TRUE(volmem::SystemUse());
    // With the area unlocked the lookup gives null instead of a pointer into memory the system has
    // overwritten.
    EXPECT_EQ(CMPackage::FindData(p, "hero.vtr"), nullptr);

    // A resume whose lock is refused leaves everything as it is.
    volmem::RefuseLocks(true);
    ReloadMainMapPackage();
    EXPECT_EQ(vm.locked, 0);
    EXPECT_EQ(vm.reloaded, 0);
    volmem::RefuseLocks(false);

    ReloadMainMapPackage();
    EXPECT_EQ(vm.locked, 1);
    EXPECT_EQ(vm.reloaded, 1);
    // The same package object serves again after the reload, but its entries are looked up afresh.
    // The file's bytes came back with preset 2, so 16 shows that the model was prepared a second
    // time.
    auto *hero = static_cast<VtgModelFile *>(CMPackage::FindData(p, "hero.vtr"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->state, 1u);
    EXPECT_EQ(Preset(hero, 1, 1), 16u);
    EXPECT_EQ(*static_cast<uint8_t *>(CMPackage::FindData(p, "a.bin")), 1);

    // Deleting the package also releases the lock and marks the area empty, so a later resume has
    // nothing to reload.
    delete p;
    EXPECT_EQ(vm.present, 0);
    EXPECT_EQ(vm.locked, 0);
    EXPECT_FALSE(volmem::IsLocked());
}

}  // namespace
