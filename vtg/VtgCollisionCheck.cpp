// What the collision queries read, checked once when a collision file is
// relocated: triangles, vertices, attributes and the shape of the box trees.
#include <unordered_map>

#include "vtg/VtgCollide.h"

namespace {

// Relocation tells an offset from an address by "below the file's address".
// That holds because every offset is below the file's size, which is below
// the size of guest RAM, which ends below the address where RAM begins.
static_assert(guest::kMaxRamSize <= guest::kRamBase, "offsets and guest addresses would overlap");

class TreeCheck {
public:
    TreeCheck(const VtgCollision *file, const VtgImage &image) : file_(file), image_(image) {}

    guest::GuestAddr Resolve(uint32_t v) const
    {
        if (v == 0 || v == 0xFFFFFFFFu) return 0;
        return v < image_.begin ? image_.begin + v : v;
    }

    const char *Shape(const VtgCollisionShape &s)
    {
        vertices_ = Resolve(s.offset44);
        attributes_ = Resolve(s.offset36);
        guest::GuestAddr root = Resolve(s.tree.addr);
        if (!root) return "box tree";
        uint64_t expanded = 0;
        budget_ = image_.size;
        seen_.clear();      // triangles were checked against this shape's vertices only
        return Node(root, 0, expanded);
    }

private:
    // expanded: nodes and triangles a walk of this subtree visits at most.
    const char *Node(guest::GuestAddr at, uint32_t depth, uint64_t &expanded)
    {
        if (depth > kVtgMaxChunkDepth) return "box tree deeper than the limit";
        if ((at & 3) || !image_.Holds(at, sizeof(VtgCollisionBoxNode))) return "box tree node";
        auto [it, fresh] = seen_.try_emplace(at, kVisiting);
        if (!fresh) {
            if (it->second == kVisiting) return "box tree loops";
            expanded = it->second;
            return Spend(expanded);
        }
        const auto *n = guest::FromGuest<VtgCollisionBoxNode>(at);
        uint32_t count = n->count & 0x7FFF;
        guest::GuestAddr children = Resolve(n->children.addr);
        uint64_t total = 1;
        if (const char *bad = Spend(1)) return bad;
        if (n->count & kVtgBoxLeaf) {
            // Queries skip a shape without vertices, so its leaves are never read.
            if (count && vertices_ && !Triangles(children, count)) return "triangle data";
            total += count;
            if (const char *bad = Spend(count)) return bad;
        } else if (count) {
            if (!children || (children & 3) || !image_.Holds(children, count * uint64_t(sizeof(VtgCollisionBoxNode))))
                return "box tree node";
            for (uint32_t i = 0; i < count; i++) {
                uint64_t sub = 0;
                if (const char *bad = Node(children + i * uint32_t(sizeof(VtgCollisionBoxNode)), depth + 1, sub))
                    return bad;
                total += sub;
            }
        }
        seen_[at] = total;
        expanded = total;
        return nullptr;
    }

    // A shared subtree is walked once per way it is reached: the total may not
    // exceed the file's size, so a query's work stays linear in it.
    const char *Spend(uint64_t n)
    {
        if (n > budget_) return "box tree shares subtrees beyond the file's size";
        budget_ -= n;
        return nullptr;
    }

    bool Triangles(guest::GuestAddr at, uint32_t count)
    {
        if (!at || (at & 1) || !image_.Holds(at, count * 8ull)) return false;
        const auto *tris = guest::FromGuest<VtgCollisionTriangle>(at, count);
        for (uint32_t i = 0; i < count; i++) {
            for (uint16_t v : tris[i].v)
                if (!image_.Holds(vertices_ + v * 16u, 16)) return false;
            if (attributes_ && !Attribute(tris[i].attribute)) return false;
        }
        return true;
    }

    bool Attribute(uint16_t index) const
    {
        guest::GuestAddr at = attributes_ + index * 8u;
        if (!image_.Holds(at, 8)) return false;
        const auto *r = guest::FromGuest<uint8_t>(at, 8);
        static const uint32_t kFloats[16] = {0, 2, 3, 5};
        uint32_t bytes = kFloats[VtgRd16(r + 6) >> 4 & 0xF] * 4;
        for (int i = 0; bytes && i < 3; i++)
            if (!image_.Holds(image_.begin + 32 + VtgRd16(r + i * 2) * uint32_t(file_->attributeStride), bytes))
                return false;
        return true;
    }

    static constexpr uint64_t kVisiting = ~uint64_t(0);
    const VtgCollision *file_;
    VtgImage image_;
    guest::GuestAddr vertices_ = 0, attributes_ = 0;
    uint64_t budget_ = 0;
    std::unordered_map<guest::GuestAddr, uint64_t> seen_;
};

}  // namespace

const char *VtgCollision__CheckQueryData(const VtgCollision *file, const VtgImage &image)
{
    if (image.size > image.begin) return "file larger than its own address";
    TreeCheck check(file, image);
    guest::GuestAddr groupsAt = check.Resolve(file->groups.addr);
    if (!groupsAt || !file->groupCount) return nullptr;
    if (!image.Holds(groupsAt, file->groupCount * 12ull)) return "group records";
    const auto *groups = guest::FromGuest<VtgCollisionGroup>(groupsAt, file->groupCount);
    for (uint32_t i = 0; i < file->groupCount; i++) {
        guest::GuestAddr shapesAt = check.Resolve(groups[i].shapes.addr);
        if (!shapesAt || !groups[i].shapeCount) continue;
        if (!image.Holds(shapesAt, groups[i].shapeCount * uint64_t(sizeof(VtgCollisionShape)))) return "shape records";
        const auto *shapes = guest::FromGuest<VtgCollisionShape>(shapesAt, groups[i].shapeCount);
        for (uint32_t j = 0; j < groups[i].shapeCount; j++)
            if (const char *bad = check.Shape(shapes[j])) return bad;
    }
    return nullptr;
}
