// A circular doubly linked list of particles with a sentinel node; nodes are
// small heap records.
#pragma once

#include <cstdint>

class CTParticleBase;

struct ParticleNode {
  ParticleNode* next = nullptr;
  ParticleNode* prev = nullptr;
  CTParticleBase* particle = nullptr;
};

class ParticleList {
 public:
  ParticleList();
  ~ParticleList();
  ParticleList(const ParticleList&) = delete;
  ParticleList& operator=(const ParticleList&) = delete;

  // Before the node (before the sentinel: at the end).
  ParticleNode* Insert(ParticleNode* before, CTParticleBase* particle);
  ParticleNode* PushBack(CTParticleBase* particle) { return Insert(sentinel_, particle); }
  // Unlinks and frees the node; the node after it.
  ParticleNode* Erase(ParticleNode* node);
  void Clear();

  ParticleNode* Begin() const { return sentinel_->next; }
  ParticleNode* End() const { return sentinel_; }
  uint32_t Count() const { return count_; }

 private:
  uint32_t count_ = 0;
  ParticleNode* sentinel_;
};
