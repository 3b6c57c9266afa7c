// The base of every event scene object: a position, a script label and one
// owned move task that moves the object through its own GetPosition,
// SetPosition and Translate, so a derived object moves what it wraps.
#pragma once

#include <cstdint>

#include "flow/CMScriptTask.h"
#include "vtg/VtgMath.h"

class CTEventObject : public CMTaskObject {
 public:
  CTEventObject() = default;
  CTEventObject(const CTEventObject&) = delete;
  CTEventObject& operator=(const CTEventObject&) = delete;
  ~CTEventObject() override;  // deletes the task

  void Reset() override;  // deletes the task
  const VtgVector* GetPosition() override { return &position_; }
  // Deletes the task (an unfinished eased move snaps to its target first),
  // then takes all four floats.
  void SetPosition(const VtgVector& v) override;
  void Translate(const VtgVector& d) override;  // all four components
  // An eased move reaching target after frames steps.
  void MoveTo(const VtgVector& target, int32_t frames) override;
  // Around centre to target; longWay goes the other way round.
  void MoveAround(const VtgVector& centre, const VtgVector& target, bool longWay, int32_t frames) override;
  float GetYaw() override { return 0.0f; }
  void SetYaw(float angle) override { (void)angle; }
  // Runs the task; a finished task is deleted. Returns 1.
  uint32_t Update() override;
  uint32_t IsIdle() override { return 1; }

  // Deletes the current task (see SetPosition) and keeps the new one.
  void SetTask(CMScriptTask* task);
  CMScriptTask* GetTask() const { return task_; }
  // The label TalkToObject jumps to.
  uint32_t GetLabel() const { return label_; }
  void SetLabel(uint32_t label) { label_ = label; }

 protected:
  // Clears the pointer before the delete, so a snapping task's SetPosition
  // finds no task to delete again.
  void DeleteTask();

  CMScriptTask* task_ = nullptr;
  uint32_t label_ = 0;
  // w is 1.0; the trigger zones keep their radius there.
  VtgVector position_{0.0f, 0.0f, 0.0f, 1.0f};
};
