// Small routines built with the particles: an intrusive singly linked list
// (a node's first word is its next pointer), the cloth grid's mass point and
// a random number on a grid of 1/n.
#pragma once

#include <cstdint>

#include "vtg/VtgMath.h"

struct SListNode {
  SListNode* next = nullptr;
};

void SListPushFront(SListNode* node, SListNode** head);
// A node not in the list leaves it as it is.
void SListRemove(SListNode* node, SListNode** head);

struct ClothPoint {
  enum : uint16_t { kGravity = 0x1, kAirDrag = 0x2, kWind = 0x4, kDrag = 0x8, kKeep = 0x10 };

  uint8_t pinned = 0;
  VtgVector position{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector velocity{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector acceleration{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector force{0.0f, 0.0f, 0.0f, 1.0f};
  VtgVector wind{1.0f, 0.0f, 0.0f, 1.0f};
  float mass = 0.1f;
  float forceFactor = 0.1f;
  float windFactor = 2.0f;
  float velocityKeep = 0.9f;
  float drag = 0.5f;
  uint16_t flags = 0;

  void AccumulateForces();
  void Integrate(float timeStep);
};

// A value in [low, high] on a grid of 1/n; low when the range is empty. It
// draws from LibRandom, which tests replace with SetLibRandomSource.
float RandomQuantised(int32_t n, float low, float high);
