// A non-owning reference to a placed object or collision record: the target's
// destructor clears every reference to it, so a holder finds null instead of
// freed memory.
#pragma once

class RefBase;

// Carried by a referable target; its destructor calls Release.
class RefLinks {
 public:
  RefLinks() = default;
  ~RefLinks() { Release(); }
  RefLinks(const RefLinks&) = delete;
  RefLinks& operator=(const RefLinks&) = delete;
  void Release();

 private:
  friend class RefBase;
  RefBase* head_ = nullptr;
};

class RefBase {
 public:
  RefBase(const RefBase&) = delete;
  RefBase& operator=(const RefBase&) = delete;

 protected:
  RefBase() = default;
  ~RefBase() { Unlink(); }
  void Link(void* target, RefLinks* links);
  void Unlink();
  void* target_ = nullptr;

 private:
  friend class RefLinks;
  RefLinks* links_ = nullptr;
  RefBase* prev_ = nullptr;
  RefBase* next_ = nullptr;
};

// T has a public member `RefLinks links`.
template <class T>
class CTRef : public RefBase {
 public:
  CTRef() = default;
  explicit CTRef(T* target) { Set(target); }
  CTRef(const CTRef& other) : RefBase() { Set(other.Get()); }
  CTRef& operator=(const CTRef& other) {
    Set(other.Get());
    return *this;
  }
  CTRef& operator=(T* target) {
    Set(target);
    return *this;
  }
  void Set(T* target) { Link(target, target ? &target->links : nullptr); }
  T* Get() const { return static_cast<T*>(target_); }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return target_ != nullptr; }
};
