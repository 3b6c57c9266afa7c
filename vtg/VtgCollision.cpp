// Collision files: checked relocation of groups, shapes, box trees and the
// attribute names, and the small lookups.
#include "vtg/VtgCollision.h"

#include <cstring>
#include <vector>

#include "vtg/VtgCollide.h"
#include "vtg/VtgFindNamed.h"
#include "vtg/VtgMath.h"

namespace {

constexpr uint32_t kNone = 0xFFFFFFFFu;

// One pass over the file. The same rule serves every field, as the box trees
// need it: a value below the file's address is an offset, one at or above it
// is already an address, so a structure reachable twice converts once.
// That holds because no file is larger than the address it can be loaded at.
// The final pass reads fields as the queries do, as addresses only.
static_assert(guest::kMaxRamSize <= guest::kRamBase && guest::kVramSize <= guest::kVramBase,
              "a file offset must stay below every address a file can sit at");
class Walker {
public:
    enum Mode { kCheck, kApply, kFinal };
    Walker(const VtgImage &image, bool toAddresses, Mode mode)
        : image_(image), toAddresses_(toAddresses), apply_(mode == kApply), literal_(mode == kFinal),
          marks_(image.size / 4 + 1, 0)
    {
    }

    // Counts are read once, before the fields they bound: records may
    // overlap, and converting one field can rewrite a count checked earlier.
    const char *Run(VtgCollision *c)
    {
        guest::GuestAddr groups = 0, names = 0;
        const uint32_t groupCount = c->groupCount, nameCount = c->nameCount;
        if (!Field(c->groups.addr, groupCount * uint64_t(sizeof(VtgCollisionGroup)), 4, groups)) return "group records";
        if (!Field(c->names.addr, nameCount * 4ull, 4, names)) return "name list";
        auto *g = guest::FromGuest<VtgCollisionGroup>(groups, groupCount);
        for (uint32_t i = 0; g && i < groupCount; i++) {
            guest::GuestAddr shapes = 0;
            if (!Name(g[i].name.addr)) return "group name";
            const uint32_t shapeCount = g[i].shapeCount;
            if (!Field(g[i].shapes.addr, shapeCount * uint64_t(sizeof(VtgCollisionShape)), 4, shapes)) return "shape records";
            auto *s = guest::FromGuest<VtgCollisionShape>(shapes, shapeCount);
            for (uint32_t j = 0; s && j < shapeCount; j++) {
                guest::GuestAddr unused = 0, tree = 0;
                if (!Field(s[j].offset36, 1, 1, unused) || !Field(s[j].offset44, 1, 1, unused)) return "shape offset";
                if (!Field(s[j].tree.addr, sizeof(VtgCollisionBoxNode), 4, tree) || !tree) return "box tree";
                if (const char *bad = Tree(tree, 0)) return bad;
            }
        }
        auto *n = guest::FromGuest<Ptr32<const char>>(names, nameCount);
        for (uint32_t i = 0; n && i < nameCount; i++)
            if (!Name(n[i].addr)) return "attribute name";
        return nullptr;
    }

private:
    guest::GuestAddr Target(uint32_t v) const
    {
        if (literal_) return v;
        if (v == 0 || v == kNone) return 0;
        return toAddresses_ && v < image_.begin ? image_.begin + v : v;
    }
    uint32_t Converted(uint32_t v) const
    {
        if (v == 0 || v == kNone) return 0;
        if (toAddresses_) return v < image_.begin ? image_.begin + v : v;
        return v < image_.begin ? v : v - image_.begin;
    }

    // Checks that the field designates len bytes inside the file (or none),
    // converts it in the applying pass, and gives the address it designates.
    bool Field(uint32_t &field, uint64_t len, uint32_t align, guest::GuestAddr &target)
    {
        target = Target(field);
        if (target && ((target & (align - 1)) || !image_.Holds(target, len))) return false;
        if (apply_) field = Converted(field);
        return true;
    }

    bool Name(uint32_t &field)
    {
        guest::GuestAddr t = Target(field);
        if (t && !image_.HoldsName(t)) return false;
        if (apply_) field = Converted(field);
        return true;
    }

    const char *Tree(guest::GuestAddr node, uint32_t depth)
    {
        if (depth > kVtgMaxChunkDepth) return "box tree deeper than the limit";
        uint8_t &mark = marks_[(node - image_.begin) / 4];
        if (mark) return nullptr;
        mark = 1;
        auto *n = guest::FromGuest<VtgCollisionBoxNode>(node);
        uint32_t count = n->count;
        bool inner = count != 0 && !(count & kVtgBoxLeaf);
        guest::GuestAddr children = 0;
        if (!Field(n->children.addr, inner ? count * uint64_t(sizeof(VtgCollisionBoxNode)) : 1, inner ? 4 : 1, children))
            return "box tree node";
        if (!inner) return nullptr;
        if (!children) return "box tree node";
        for (uint32_t i = 0; i < count; i++)
            if (const char *bad = Tree(children + i * uint32_t(sizeof(VtgCollisionBoxNode)), depth + 1)) return bad;
        return nullptr;
    }

    VtgImage image_;
    bool toAddresses_;
    bool apply_;
    bool literal_;
    std::vector<uint8_t> marks_;
};

int Convert(VtgCollision *file, uint32_t size, bool toAddresses)
{
    if (!file || size < sizeof(VtgCollision)) return kVtgBadOffset;
    if ((file->state == 0) == toAddresses) return kVtgOk;
    VtgImage image = VtgImage::Of(file, size);
    if (!image.size) return kVtgBadOffset;
    const char *bad = Walker(image, toAddresses, Walker::kCheck).Run(file);
    if (!bad && toAddresses) bad = VtgCollision__CheckQueryData(file, image);
    if (!bad) bad = Walker(image, toAddresses, Walker::kApply).Run(file);
    // Records may overlap: converting one field can change bytes another
    // record reads as a count, an address or triangle data, so what the
    // queries will read is checked again in its final form.
    if (!bad && toAddresses &&
        ((bad = Walker(image, true, Walker::kFinal).Run(file)) != nullptr ||
         (bad = VtgCollision__CheckQueryData(file, image)) != nullptr))
        Walker(image, false, Walker::kApply).Run(file);
    if (bad) {
        VtgDebug__Printf("vtg: collision file refused: %s outside the file\n", bad);
        return kVtgBadOffset;
    }
    file->state = toAddresses ? 0 : 1;
    return kVtgOk;
}

const VtgCollisionGroup *Group(const VtgCollision *file, uint32_t i)
{
    if (!file || i >= file->groupCount || !file->groups) return nullptr;
    return guest::FromGuest<VtgCollisionGroup>(file->groups.addr + i * uint32_t(sizeof(VtgCollisionGroup)));
}

}  // namespace

int VtgCollision__Check(const VtgCollision *file)
{
    return file && std::memcmp(file->tag, "VTG_VTC", 8) == 0 ? kVtgOk : kVtgWrongKind;
}

int VtgCollision__Relocate(VtgCollision *file, uint32_t size) { return Convert(file, size, true); }

int VtgCollision__Unrelocate(VtgCollision *file, uint32_t size) { return Convert(file, size, false); }

uint32_t VtgCollision__GetNameCount(const VtgCollision *file) { return file ? file->nameCount : 0; }

const char *VtgCollision__GetName(const VtgCollision *file, uint32_t i)
{
    if (!file || i >= file->nameCount || !file->names) return nullptr;
    const auto *name = guest::FromGuest<Ptr32<const char>>(file->names.addr + i * 4);
    return name ? name->get() : nullptr;
}

int VtgCollision__FindName(const VtgCollision *file, const char *name)
{
    return VtgFindNamed(VtgCollision__GetNameCount(file), name,
                        [file](uint32_t i) { return VtgCollision__GetName(file, i); });
}

uint32_t VtgCollision__GetGroupCount(const VtgCollision *file) { return file ? file->groupCount : 0; }

const char *VtgCollision__GetGroupName(const VtgCollision *file, uint32_t i)
{
    const VtgCollisionGroup *g = Group(file, i);
    return g ? g->name.get() : nullptr;
}

int VtgCollision__FindGroup(const VtgCollision *file, const char *name)
{
    return VtgFindNamed(VtgCollision__GetGroupCount(file), name,
                        [file](uint32_t i) { return VtgCollision__GetGroupName(file, i); });
}

uint32_t VtgCollision__GetCollidable(const VtgCollision *file, uint32_t i)
{
    const VtgCollisionGroup *g = Group(file, i);
    return g ? g->collidable : 0xFFFF;
}

uint32_t VtgCollision__SetCollidable(const VtgCollision *file, uint32_t i, uint16_t value)
{
    auto *g = const_cast<VtgCollisionGroup *>(Group(file, i));
    if (!g) return 0xFFFF;
    uint32_t old = g->collidable;
    g->collidable = value;
    return old;
}

int VtgCollision__IsTwoSided(const VtgCollision *file) { return file && file->twoSided == 1; }

int VtgCollision__SetTwoSided(VtgCollision *file, int on)
{
    int was = VtgCollision__IsTwoSided(file);
    if (file) file->twoSided = on ? 1 : 0;
    return was;
}
