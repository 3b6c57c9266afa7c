// The motion player: a model's motions played on two channels that
// cross-fade, evaluated each frame into poses and node matrices.
#pragma once

#include <cstdint>

#include "vtg/VtgMotionEval.h"

class CMPackage;
struct VtgModelFile;

// Program-wide slow time, set by the player character while time runs slowed.
extern uint8_t TimeSlowFlag;

enum : uint16_t {
    kMotionLoop = 1 << 0,
    kMotionEnded = 1 << 1,
};

struct CTMotionChannel {
    uint16_t motion = 0;
    uint16_t flags = 0;
    float time = 0, start = 0, end = 0;
    float speed = 0;            // caller's speed / 120
    float inverseLength = 0;    // 1 / length, 1 for a motion of length 0
};

class CTMotionPlayer {
public:
    CTMotionPlayer();
    ~CTMotionPlayer();
    CTMotionPlayer(const CTMotionPlayer &) = delete;
    CTMotionPlayer &operator=(const CTMotionPlayer &) = delete;

    // names: null-terminated list, or null for a player without motions.
    void SetupFromList(VtgModelFile *model, CMPackage *chain, const char *const *names);
    // "%s%03d.vtm" from 000 up to n - 1, stopping at the first one missing.
    void SetupNumbered(VtgModelFile *model, CMPackage *chain, const char *prefix, uint32_t n);
    int ReplaceMotion(CMPackage *chain, const char *name, uint32_t i);
    void AllocBuffers(VtgModelFile *model, uint32_t n);
    void BuildBoneMap(VtgModelFile *model, const VtgMotion *motion);
    void SetOverrideTables(const CTMotionPlayer *other);

    void Play(uint32_t i, float speed);
    void PlayFrom(uint32_t i, float speed, float phase);
    void PlayOnce(uint32_t i, float speed);
    void PlayFromOnce(uint32_t i, float speed, float phase);
    void PlayBlend(uint32_t i, float speed, float rate);
    void PlayBlendFrom(uint32_t i, float speed, float rate, float phase);
    void PlayBlendOnce(uint32_t i, float speed, float rate);
    void PlayBlendFromOnce(uint32_t i, float speed, float rate, float phase);

    void Update();
    // Advances time and fade; the channel to evaluate alone, or -1 to blend both.
    int AdvanceTime();
    void EvaluatePose(int channel);
    // Node matrices and world matrices from the pose buffer.
    void ApplyPose();

    void SetSpeed(float s);
    float GetSpeed() const;
    uint32_t GetMotion() const { return channels[current].motion; }
    void SetLoop(int on);
    int IsLoop() const { return channels[current].flags & kMotionLoop; }
    uint16_t GetFlags() const { return channels[current].flags; }
    float GetPhase() const;
    void SetPhase(float p);
    float GetBlend() const { return current == 1 ? blend : 1.0f - blend; }
    int IsEnded() const { return (channels[current].flags & kMotionEnded) != 0; }
    int IsBlendDone() const;
    uint8_t SetSpeedScaleFlag(uint8_t on);
    uint8_t GetSpeedScaleFlag() const { return speedScaleFlag; }
    float GetLength(uint32_t i) const;

    VtgVector rootPosition = {0, 0, 0, 0};     // the root track's translation after each evaluation
    VtgModelFile *model = nullptr;
    VtgMotion **motions = nullptr;             // motionCount entries, 0 = missing
    uint16_t *boneMap = nullptr;               // track count, then a node per track (0xFFFF none)
    VtgMatrix *localMatrices = nullptr;        // one per model node
    VtgMatrix *worldMatrices = nullptr;
    VtgPose *poses = nullptr;                  // one per track of motion 0
    float *lengths = nullptr;
    void *attached = nullptr;                  // an owner's block (new[] of bytes); freed with the player
    CTMotionChannel channels[2];
    uint32_t motionCount = 0;
    float blend = 0.0f;                        // 0 only channel 0, 1 only channel 1
    float blendRate = 0.1f;
    float speedScale = 0.5f;
    VtgMotion **overrideMotions = nullptr;
    float *overrideLengths = nullptr;
    uint32_t overrideCount = 0;
    uint8_t speedScaleFlag = 0, slow = 0, slowExempt = 0;
    uint8_t nodeCount = 0;
    uint8_t current = 0;
    uint8_t deferredPose = 0;                  // evaluate only; the owner calls ApplyPose
    uint8_t rootTrack = 0;
    uint8_t incomplete = 0;                    // a track without a node: nothing is evaluated
    uint8_t firstPlay = 1;
    uint8_t keepUpdating = 0;                  // read by owners (activation freeze)
    uint8_t pause = 0;                         // time and fade hold while set
    // Root pinning: while rootOffsetOn is set, ApplyPose puts the root track's
    // node at (rootOffset x, y), its own z kept; owners move the object instead.
    uint8_t rootOffsetOn = 0;
    float rootOffset[2] = {0, 0};

private:
    void Free();
    VtgMotion *const *Table() const { return overrideMotions ? overrideMotions : motions; }
    uint32_t TableCount() const { return overrideMotions ? overrideCount : motionCount; }
    const VtgMotion *ChannelMotion(int c) const;
    void Advance(CTMotionChannel &c, float d) const;
    uint32_t TrackCount() const { return boneMap ? boneMap[0] : 0; }
};
