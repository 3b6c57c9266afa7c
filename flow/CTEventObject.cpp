// The scene objects' base: the move task and the position.
#include "flow/CTEventObject.h"

CTEventObject::~CTEventObject() { DeleteTask(); }

void CTEventObject::DeleteTask() {
  CMScriptTask* task = task_;
  task_ = nullptr;
  delete task;
}

void CTEventObject::SetTask(CMScriptTask* task) {
  DeleteTask();
  task_ = task;
}

void CTEventObject::Reset() { DeleteTask(); }

void CTEventObject::SetPosition(const VtgVector& v) {
  DeleteTask();
  position_ = v;
}

void CTEventObject::Translate(const VtgVector& d) { VtgMath__Vec4Add(&position_, &position_, &d); }

// The old move ends first, so the new one starts from where it would have
// ended.
void CTEventObject::MoveTo(const VtgVector& target, int32_t frames) {
  DeleteTask();
  task_ = new CMMoveEased(this, target, frames);
}

void CTEventObject::MoveAround(const VtgVector& centre, const VtgVector& target, bool longWay, int32_t frames) {
  DeleteTask();
  task_ = new CMMoveArc(this, centre, target, longWay, frames);
}

uint32_t CTEventObject::Update() {
  if (task_ && task_->Update()) DeleteTask();
  return 1;
}
