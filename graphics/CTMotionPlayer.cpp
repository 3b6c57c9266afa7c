// The motion player: set-up from a package chain, playback and cross-fade
// timing, and the evaluation into poses and node matrices.
#include "graphics/CTMotionPlayer.h"

#include <cmath>
#include <cstdio>

#include "graphics/CMPackage.h"
#include "vtg/VtgModel.h"

uint8_t TimeSlowFlag = 0;

namespace {

constexpr float kSpeedUnit = 0.0083333328f;     // the float just below 1/120
constexpr float kSpeedBack = 120.0000076f;      // the float just above 120
constexpr float kPi = 3.14159265f;

// A relocated motion from the chain, or null.
VtgMotion *FindMotion(CMPackage *chain, const char *name)
{
    // Missing, rejected and not yet usable motions all come back as null, so callers need only one
    // test.
    auto *m = static_cast<VtgMotion *>(CMPackage::FindDataAlt(chain, name));
    if (!m || VtgMotion__Check(m) != kVtgOk || m->state != 0) return nullptr;
    return m;
}

}  // namespace

CTMotionPlayer::CTMotionPlayer() = default;

CTMotionPlayer::~CTMotionPlayer()
{
    // Free leaves attached alone, so it survives a new set-up and is released only here. It must
    // come from new uint8_t[].
    Free();
    delete[] static_cast<uint8_t *>(attached);
}

void CTMotionPlayer::Free()
{
    delete[] poses;
    delete[] boneMap;
    delete[] localMatrices;
    delete[] worldMatrices;
    delete[] motions;
    delete[] lengths;
    poses = nullptr, boneMap = nullptr, localMatrices = nullptr, worldMatrices = nullptr;
    motions = nullptr, lengths = nullptr, motionCount = 0;
}

// Starts every set-up: drops the old buffers, then resets incomplete, which BuildBoneMap may set
// again. The pose and bone map stay null until BuildBoneMap runs. Each array gets at least one
// entry, so motions[0] can be read even for an empty list.
void CTMotionPlayer::AllocBuffers(VtgModelFile *m, uint32_t n)
{
    Free();
    model = m;
    uint32_t nodes = m ? VtgModelFile__GetNodeCount(m) : 0;
    // The node count is a byte: a larger skeleton is never posed.
    nodeCount = uint8_t(nodes > 255 ? 255 : nodes);
    incomplete = nodes > 255;
    motions = new VtgMotion *[n ? n : 1]();
    lengths = new float[n ? n : 1]();
    motionCount = n;
    localMatrices = new VtgMatrix[nodes ? nodes : 1];
    worldMatrices = new VtgMatrix[nodes ? nodes : 1];
    if (m) {
        VtgModelFile__GetRestLocalMatrices(m, localMatrices);
        VtgModelFile__CalcWorldMatrices(m, worldMatrices, localMatrices);
    }
}

// Layout of the map: entry 0 holds the track count, entry 1 + i the node of track i. A single
// track without a node marks the player incomplete, and then nothing is posed, so ApplyPose never
// indexes a matrix with 0xFFFF.
void CTMotionPlayer::BuildBoneMap(VtgModelFile *m, const VtgMotion *motion)
{
    delete[] boneMap;
    delete[] poses;
    boneMap = nullptr, poses = nullptr;
    if (!motion) {
        incomplete = 1;     // no motion 0: nothing to size the pose by
        return;
    }
    uint32_t tracks = motion->trackCount;
    boneMap = new uint16_t[tracks + 1];
    boneMap[0] = uint16_t(tracks);
    for (uint32_t i = 0; i < tracks; i++) {
        int node = VtgModelFile__FindNodeIndex(m, VtgMotion__GetTrackName(motion, i));
        boneMap[1 + i] = node >= 0 && node < nodeCount ? uint16_t(node) : 0xFFFF;
        if (boneMap[1 + i] == 0xFFFF) incomplete = 1;
    }
    poses = new VtgPose[tracks ? tracks : 1]();
}

void CTMotionPlayer::SetupFromList(VtgModelFile *m, CMPackage *chain, const char *const *names)
{
    uint32_t n = 0;
    while (names && names[n]) n++;
    AllocBuffers(m, names ? n : 1);
    if (!names) {
        // One entry was allocated, but a count of 0 keeps Update from doing anything.
        motionCount = 0;
        return;
    }
    for (uint32_t i = 0; i < n; i++) {
        motions[i] = FindMotion(chain, names[i]);
        lengths[i] = VtgMotion__GetLength(motions[i]);
    }
    BuildBoneMap(m, motions[0]);
}

void CTMotionPlayer::SetupNumbered(VtgModelFile *m, CMPackage *chain, const char *prefix, uint32_t n)
{
    AllocBuffers(m, n);
    for (uint32_t i = 0; i < n; i++) {
        char name[64];
        std::snprintf(name, sizeof name, "%s%03u.vtm", prefix, unsigned(i));
        VtgMotion *motion = FindMotion(chain, name);
        // Stops at the first gap in the numbering; the remaining entries stay null, and Play
        // refuses them.
        if (!motion) break;
        lengths[i] = VtgMotion__GetLength(motion);
        // A motion of another skeleton would not fit the pose buffer.
        motions[i] = i && motion->trackCount != motions[0]->trackCount ? motions[0] : motion;
    }
    BuildBoneMap(m, n ? motions[0] : nullptr);
}

int CTMotionPlayer::ReplaceMotion(CMPackage *chain, const char *name, uint32_t i)
{
    VtgMotion *motion = i < motionCount ? FindMotion(chain, name) : nullptr;
    if (!motion) return 0;
    lengths[i] = VtgMotion__GetLength(motion);
    const VtgMotion *first = motions[0];
    // The pose buffer and bone map were sized by motion 0, so a motion with another track count is
    // replaced by motion 0.
    motions[i] = first && motion->trackCount != first->trackCount ? motions[0] : motion;
    return 1;
}

// Borrows the other player's arrays without copying them. Its Free deletes them, so it must
// neither be destroyed nor set up again while they are in use here.
void CTMotionPlayer::SetOverrideTables(const CTMotionPlayer *other)
{
    overrideMotions = other->motions;
    overrideLengths = other->lengths;
    overrideCount = other->motionCount;
}

float CTMotionPlayer::GetLength(uint32_t i) const
{
    const float *table = overrideMotions ? overrideLengths : lengths;
    return i < TableCount() && table ? table[i] : 0.0f;
}

// Restarts the current channel and ends any fade at once: blend is 0 when channel 0 has full
// weight and 1 when channel 1 has. The flags are assigned, not merged, which turns looping on and
// clears kMotionEnded; the Once variants therefore switch looping off afterwards.
void CTMotionPlayer::Play(uint32_t i, float speed)
{
    if (i >= TableCount() || !Table()[i]) return;
    float length = GetLength(i);
    CTMotionChannel &c = channels[current];
    c.motion = uint16_t(i);
    c.time = 0.0f;
    c.start = 0.0f;
    c.speed = speed * kSpeedUnit;
    c.end = length;
    c.inverseLength = length != 0.0f ? 1.0f / length : 1.0f;
    c.flags = kMotionLoop;
    firstPlay = 0;
    blendRate = 0.0f;
    blend = current == 1 ? 1.0f : 0.0f;
}

void CTMotionPlayer::PlayFrom(uint32_t i, float speed, float phase)
{
    Play(i, speed);
    // Has to follow Play, which zeroes the time and selects the motion whose length scales the
    // phase.
    SetPhase(phase);
}

void CTMotionPlayer::PlayOnce(uint32_t i, float speed)
{
    Play(i, speed);
    SetLoop(0);
}

void CTMotionPlayer::PlayFromOnce(uint32_t i, float speed, float phase)
{
    PlayFrom(i, speed, phase);
    SetLoop(0);
}

void CTMotionPlayer::PlayBlend(uint32_t i, float speed, float rate)
{
    if (firstPlay) {
        Play(i, speed);
        return;
    }
    // Play snaps blend to the current channel, so the running value is saved here and put back
    // after it. Then the fade goes on from where it stood.
    float f = blend;
    // Stay on the current channel while the fade toward it is under 40 % done.
    bool stay = current == 1 ? f < 0.4f : f > 0.6f;
    // From channel 0 at blend 0, channel 1 becomes current and blend climbs from 0 to 1. With
    // channel 1 current at 0.3, the new motion replaces the one on channel 1, and channel 0 goes
    // on fading out.
    if (!stay) current ^= 1;
    Play(i, speed);
    blendRate = rate;
    blend = f;
}

void CTMotionPlayer::PlayBlendFrom(uint32_t i, float speed, float rate, float phase)
{
    if (firstPlay) {
        PlayFrom(i, speed, phase);
        return;
    }
    PlayBlend(i, speed, rate);
    SetPhase(phase);
}

void CTMotionPlayer::PlayBlendOnce(uint32_t i, float speed, float rate)
{
    PlayBlend(i, speed, rate);
    SetLoop(0);
}

void CTMotionPlayer::PlayBlendFromOnce(uint32_t i, float speed, float rate, float phase)
{
    PlayBlendFrom(i, speed, rate, phase);
    SetLoop(0);
}

void CTMotionPlayer::Update()
{
    // Time advances before EvaluatePose checks anything, so motions keep running even when no pose
    // can be built.
    if (motionCount) EvaluatePose(AdvanceTime());
}

void CTMotionPlayer::Advance(CTMotionChannel &c, float d) const
{
    c.time += c.speed * d;
    if (c.speed >= 0.0f) {
        if (c.time >= c.end) {
            // The overshoot is kept so that a loop does not drift: with start 0 and end 2, a time
            // of 2.01 becomes 0.01. Only one length is taken off per call. kMotionEnded is set on
            // a wrap as well as on a stop.
            c.time = (c.flags & kMotionLoop) ? c.time - (c.end - c.start) : c.end;
            c.flags |= kMotionEnded;
        }
    } else if (c.time <= c.start) {
        c.time = (c.flags & kMotionLoop) ? c.time + (c.end - c.start) : c.start;
        c.flags |= kMotionEnded;
    }
}

// Answers the channel to evaluate alone, or -1 while both are mixed. The step that completes a
// fade still answers -1; the next call sees the exact 0 or 1 that the clamp left.
int CTMotionPlayer::AdvanceTime()
{
    bool single = current == 1 ? blend == 1.0f : blend == 0.0f;
    if (pause) return single ? current : -1;
    // At speed 1 a channel moves 2 / 120, or 1/60, per call; slowed, it moves a hundredth of that.
    // slowExempt shields only from the program-wide flag, not from the player's own slow.
    float d = (slow || (TimeSlowFlag && !slowExempt)) ? 0.02f : 2.0f;
    if (speedScaleFlag) d *= speedScale;
    if (single) {
        Advance(channels[current], d);
        return current;
    }
    float step = blendRate * d;
    blend = current == 1 ? (blend + step > 1.0f ? 1.0f : blend + step) : (blend - step < 0.0f ? 0.0f : blend - step);
    Advance(channels[0], d);
    Advance(channels[1], d);
    return -1;
}

const VtgMotion *CTMotionPlayer::ChannelMotion(int c) const
{
    uint32_t i = channels[c].motion;
    const VtgMotion *m = i < TableCount() ? Table()[i] : nullptr;
    // Borrowed tables may hold motions of another skeleton.
    return m && m->trackCount == TrackCount() ? m : nullptr;
}

void CTMotionPlayer::EvaluatePose(int channel)
{
    if (incomplete || !poses) return;
    int first = channel < 0 ? current : channel;
    const VtgMotion *m = ChannelMotion(first);
    if (!m) return;
    VtgMotion__ApplyToNodes(m, poses, kVtgMotionModeGame, channels[first].time);
    // The root follows the current channel's motion alone, before any blend.
    if (rootTrack < TrackCount()) rootPosition = poses[rootTrack].translation;
    if (channel < 0) {
        int other = first ^ 1;
        // y is the progress of the fade toward the current channel, whichever way blend runs. The
        // cosine eases both ends: y 0.25 gives w of about 0.15, and y 0.5 gives 0.5.
        float y = current == 1 ? blend : 1.0f - blend;
        float w = 0.5f - 0.5f * std::cos(kPi * y);
        if (const VtgMotion *o = ChannelMotion(other))
            VtgMotion__ApplyToNodesBlended(o, poses, kVtgMotionModeGame, channels[other].time, w);
    }
    // With deferredPose set, the matrices stay as they were until ApplyPose is called.
    if (!deferredPose) ApplyPose();
}

void CTMotionPlayer::ApplyPose()
{
    if (incomplete || !poses || !model) return;
    VtgMotion__BuildNodeMatrices(poses, localMatrices, boneMap);
    if (rootOffsetOn && rootTrack < TrackCount()) {
        VtgVector &t = localMatrices[boneMap[1 + rootTrack]].col[3];
        // Replaces the animated x and y but keeps z. It must happen between the two matrix steps,
        // so that the world matrices of the nodes below the root pick it up.
        t.x = rootOffset[0];
        t.y = rootOffset[1];
    }
    VtgModelFile__CalcWorldMatrices(model, worldMatrices, localMatrices);
}

void CTMotionPlayer::SetSpeed(float s)
{
    // Both channels change, so the two sides of a running fade continue at the same speed.
    channels[0].speed = s * kSpeedUnit;
    channels[1].speed = s * kSpeedUnit;
}

float CTMotionPlayer::GetSpeed() const { return channels[current].speed * kSpeedBack; }

void CTMotionPlayer::SetLoop(int on)
{
    uint16_t &f = channels[current].flags;
    f = on ? (f | kMotionLoop) : (f & ~kMotionLoop);
}

float CTMotionPlayer::GetPhase() const
{
    const CTMotionChannel &c = channels[current];
    return c.speed > 0.0f ? c.time * c.inverseLength : 1.0f - c.time * c.inverseLength;
}

void CTMotionPlayer::SetPhase(float p) { channels[current].time = p * GetLength(channels[current].motion); }

int CTMotionPlayer::IsBlendDone() const
{
    // On channel 0 this also holds for a blend too small to change 1.0f, not just for exactly 0.
    return current == 1 ? blend == 1.0f : 1.0f - blend == 1.0f;
}

// Returns the previous flag so that a caller can restore it.
uint8_t CTMotionPlayer::SetSpeedScaleFlag(uint8_t on)
{
    uint8_t old = speedScaleFlag;
    speedScaleFlag = on;
    return old;
}
