// Wait tasks that block a script until they finish, and the movement tasks
// scene objects run on themselves. All of them live at the low end of the heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/CMLoadMng.h"
#include "vtg/VtgMath.h"

class CMScript;
class CMScriptRunner;

void* AllocLowHeap(size_t size);
void FreeLowHeap(void* p);

class CMScriptTask : public CMLoadTask {
 public:
  static void* operator new(size_t size) { return AllocLowHeap(size); }
  static void operator delete(void* p) { FreeLowHeap(p); }
  // Non-zero once the task has finished.
  virtual uint32_t Update() = 0;
};

// What the movement and object tasks act on: the scene objects' operations,
// in this order (flow/CTEventObject.h gives them their moves). SetPosition
// called by a task must not delete that task (the owner clears its task
// pointer before deleting the task). A plain point keeps the defaults.
class CMTaskObject {
 public:
  virtual ~CMTaskObject() = default;
  virtual void Reset() {}
  virtual const VtgVector* GetPosition() = 0;
  virtual void SetPosition(const VtgVector& v) = 0;
  virtual void Translate(const VtgVector& d) = 0;
  virtual void MoveTo(const VtgVector& target, int32_t frames) { (void)target, (void)frames; }
  virtual void MoveAround(const VtgVector& centre, const VtgVector& target, bool longWay, int32_t frames) {
    (void)centre, (void)target, (void)longWay, (void)frames;
  }
  virtual float GetYaw() { return 0.0f; }
  virtual void SetYaw(float angle) { (void)angle; }
  // One step; 1 when the object goes on.
  virtual uint32_t Update() { return 1; }
  // The completion query CMWaitObjectDone polls.
  virtual uint32_t IsIdle() = 0;
};

class CMWaitFrames : public CMScriptTask {
 public:
  explicit CMWaitFrames(int32_t count) : count_(count) {}
  uint32_t Update() override { return --count_ < 0; }

 private:
  int32_t count_;
};

// START (on the real pad) ends the wait at once.
class CMWaitFramesOrStart : public CMScriptTask {
 public:
  explicit CMWaitFramesOrStart(int32_t count) : count_(count) {}
  uint32_t Update() override;

 private:
  int32_t count_;
};

class CMWaitForever : public CMScriptTask {
 public:
  uint32_t Update() override { return 0; }
};

// Waits for the run value (a process exit code) into n0; a count of 0 has no
// time-out, else n0 = 4 after count polls.
class CMWaitProcessExit : public CMScriptTask {
 public:
  CMWaitProcessExit(CMScriptRunner* script, int32_t count) : script_(script), count_(count) {}
  uint32_t Update() override;

 private:
  CMScriptRunner* script_;
  int32_t count_;
};

class CMWaitLoader : public CMScriptTask {
 public:
  uint32_t Update() override;
};

class CMWaitObjectDone : public CMScriptTask {
 public:
  explicit CMWaitObjectDone(CMTaskObject* object) : object_(object) {}
  uint32_t Update() override { return object_->IsIdle() != 0; }

 private:
  CMTaskObject* object_;
};

// Equal steps; deleting it leaves the object where it is.
class CMMoveLinear : public CMScriptTask {
 public:
  CMMoveLinear(CMTaskObject* object, const VtgVector& target, int32_t frames);
  uint32_t Update() override;

 private:
  int32_t frames_;
  bool started_ = false;
  CMTaskObject* object_;
  VtgVector step_{};
  VtgVector target_;
};

// Large steps first, small at the end; deleting it puts the object on the target.
class CMMoveEased : public CMScriptTask {
 public:
  CMMoveEased(CMTaskObject* object, const VtgVector& target, int32_t frames);
  ~CMMoveEased() override;
  uint32_t Update() override;

 private:
  int32_t framesLeft_;
  float framesSquared_;
  CMTaskObject* object_;
  VtgVector delta_;
  VtgVector target_;
};

// Around a centre, the radius changing evenly, with eased angle steps; the
// other-way flag takes the long way round. Deleting it puts the object on
// the target.
class CMMoveArc : public CMScriptTask {
 public:
  CMMoveArc(CMTaskObject* object, const VtgVector& centre, const VtgVector& target, bool otherWay, int32_t frames);
  ~CMMoveArc() override;
  uint32_t Update() override;

 private:
  bool started_ = false;
  bool otherWay_;
  int32_t framesLeft_;
  float framesSquared_;
  float angle_ = 0.0f;
  float radiusStep_ = 0.0f;
  CMTaskObject* object_;
  VtgVector centre_;
  VtgVector target_;
  VtgVector axis_{0.0f, 0.0f, 0.0f, 1.0f};
};
