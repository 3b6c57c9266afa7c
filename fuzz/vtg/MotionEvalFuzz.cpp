// Motion relocation followed by evaluation at times taken from the input, in
// every interpolation kind, blended and built into node matrices.
#include <cstring>

#include "core/CMHeapMng.h"
#include "vtg/VtgMotionEval.h"

// Splits the input into a motion file and two float times, then relocates a copy of the file in a
// block from the game heap. Poses from the timed evaluations feed the mix, and the mixed poses
// feed the matrix build. Unrelocation comes last because each step before it reads the motion in
// its relocated form. The block is freed whether or not relocation succeeded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < sizeof(VtgMotion) + 8 || size > (1u << 20)) return 0;
    // The last 8 bytes pick two times; the rest is the file.
    size_t fileSize = size - 8;
    float picked[2];
    std::memcpy(picked, data + fileSize, 8);
    auto *p = static_cast<uint8_t *>(GetHeapMng()->Alloc(uint32_t(fileSize), 16, 1));
    if (!p) return 0;
    std::memcpy(p, data, fileSize);
    auto *m = reinterpret_cast<VtgMotion *>(p);
    if (m->state == 1 && VtgMotion__Relocate(m, uint32_t(fileSize)) == 0 && m->trackCount <= 4096) {
        uint32_t tracks = m->trackCount;
        // One extra element keeps the arrays non-empty for a motion without tracks, and the
        // parentheses zero them, so a pose that no evaluation writes still has defined contents.
        auto *poses = new VtgPose[tracks + 1]();
        auto *other = new VtgPose[tracks + 1]();
        float len = VtgMotion__GetLength(m);
        // Covers a time before the start, the start, the inside, the end and past the end. The two
        // picked values are raw bits and may be NaN or infinite.
        const float times[] = {-1.0f, 0.0f, len * 0.37f, len, len + 1.0f, picked[0], picked[1]};
        for (float t : times)
            for (uint32_t mode : {0x122u, 0x111u, 0x000u, 0x222u, 0x3F3u}) {
                VtgMotion__ApplyToNodes(m, poses, mode, t);
                VtgMotion__ApplyToNodesBlended(m, poses, mode, t, 0.3f);
            }
        VtgMotion__BlendMotions(m, other, m, 0x122, picked[0], picked[1], 0.5f);
        for (uint32_t i = 0; i < tracks; i++) {
            const VtgMotionTrack *t = VtgMotion__GetTrack(m, i);
            if (t && t->keyCount) VtgMotion__EvalKey(t->keys.get(), &other[i], 0x122, m, picked[0]);
            VtgMotion__FindKey(t, m->values.get(), picked[1]);
        }
        const VtgPose *sets[2] = {poses, other};
        const float weights[2] = {0.5f, 0.5f};
        VtgMotion__MixPoses(poses, tracks, 2, sets, weights);
        auto *map = new uint16_t[tracks + 1];
        map[0] = uint16_t(tracks);
        // Entries are 0xFFFF or an index below 4, the size of nodes. Six tracks give 6, then 0, 1,
        // 2, 3, 0xFFFF, 1.
        for (uint32_t i = 0; i < tracks; i++) map[1 + i] = i % 5 == 4 ? 0xFFFF : uint16_t(i % 4);
        VtgMatrix nodes[4];
        VtgMotion__BuildNodeMatrices(poses, nodes, map);
        delete[] map;
        delete[] other;
        delete[] poses;
        VtgMotion__Unrelocate(m, uint32_t(fileSize));
    }
    GetHeapMng()->Free(p);
    return 0;
}
