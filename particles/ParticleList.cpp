/*
 * Keeps particle pointers in a circular doubly linked list closed by one sentinel node, so
 * inserting and erasing need no special case at either end. The list owns its nodes but does not
 * delete the particles.
 */
#include "particles/ParticleList.h"

ParticleList::ParticleList() : sentinel_(new ParticleNode) { sentinel_->next = sentinel_->prev = sentinel_; }

ParticleList::~ParticleList() {
  Clear();
  delete sentinel_;
}

ParticleNode* ParticleList::Insert(ParticleNode* before, CTParticleBase* particle) {
  auto* node = new ParticleNode{before, before->prev, particle};
  before->prev->next = node;
  before->prev = node;
  ++count_;
  return node;
}

// Returns the following node so that a loop can go on after an erase; the sentinel must not be
// passed.
ParticleNode* ParticleList::Erase(ParticleNode* node) {
  ParticleNode* next = node->next;
  node->prev->next = next;
  next->prev = node->prev;
  delete node;
  --count_;
  return next;
}

void ParticleList::Clear() {
  for (ParticleNode* n = sentinel_->next; n != sentinel_;) {
    ParticleNode* next = n->next;
    delete n;
    n = next;
  }
  sentinel_->next = sentinel_->prev = sentinel_;
  count_ = 0;
}
