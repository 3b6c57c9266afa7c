// The global operator new and delete over the game heap. They live in a
// static library of their own that every program links into itself: a
// definition in the program wins over a sanitizer runtime's and reaches
// subsystem libraries built as shared ones.
#include <cstddef>
#include <new>

#include "core/CMHeapMng.h"

// Named by the link so that this file is taken even where a sanitizer
// runtime already offers operator new.
extern "C" const int vosk_heap_new_linked = 1;

void* operator new(std::size_t size) { return heap_new::NewOrStop(size, 16); }
void* operator new[](std::size_t size) { return heap_new::NewOrStop(size, 16); }
void* operator new(std::size_t size, std::align_val_t a) { return heap_new::NewOrStop(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return heap_new::NewOrStop(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return heap_new::TryNew(size, 16); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return heap_new::TryNew(size, 16); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return heap_new::TryNew(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return heap_new::TryNew(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { heap_new::Delete(p); }
void operator delete[](void* p) noexcept { heap_new::Delete(p); }
void operator delete(void* p, std::size_t) noexcept { heap_new::Delete(p); }
void operator delete[](void* p, std::size_t) noexcept { heap_new::Delete(p); }
void operator delete(void* p, std::align_val_t) noexcept { heap_new::Delete(p); }
void operator delete[](void* p, std::align_val_t) noexcept { heap_new::Delete(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { heap_new::Delete(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { heap_new::Delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { heap_new::Delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { heap_new::Delete(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { heap_new::Delete(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { heap_new::Delete(p); }
