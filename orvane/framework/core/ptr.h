#pragma once

#include <concepts>
#include <cstddef>
#include <utility>

namespace Kiv {

[[noreturn]] void throwNullValidPtr();

template <class U, class T>
concept IsA = std::convertible_to<U*, T*>;

/// A counted pointer to a `PtrInterface`, or null. The count lives in the object, so a plain
/// pointer can be turned back into a `Ptr` at any time.
template <class T>
class Ptr {
 public:
  Ptr() noexcept = default;
  Ptr(std::nullptr_t) noexcept {}
  Ptr(T* target) noexcept : target_(target) {
    if (target_) {
      target_->referencesInc();
    }
  }
  Ptr(Ptr const& other) noexcept : Ptr(other.target_) {}
  Ptr(Ptr&& other) noexcept : target_(other.release()) {}

  template <IsA<T> U>
  Ptr(Ptr<U> const& other) noexcept : Ptr(other.ptr()) {}

  template <IsA<T> U>
  Ptr(Ptr<U>&& other) noexcept : target_(other.release()) {}

  ~Ptr() {
    if (target_) {
      target_->referencesDec();
    }
  }

  /// The old target is released last, so its destructor already sees the new one here.
  Ptr& operator=(Ptr other) noexcept {
    std::swap(target_, other.target_);
    return *this;
  }

  void ptrAssign(T* target) noexcept {
    if (target != target_) {
      *this = Ptr(target);
    }
  }

  /// Takes over a reference that the caller holds.
  static Ptr adopt(T* target) noexcept {
    Ptr result;
    result.target_ = target;
    return result;
  }

  /// Hands the reference to the caller.
  [[nodiscard]] T* release() noexcept { return std::exchange(target_, nullptr); }

  T* ptr() const noexcept { return target_; }
  T* operator->() const noexcept { return target_; }
  T& operator*() const noexcept { return *target_; }
  explicit operator bool() const noexcept { return target_ != nullptr; }

  template <class U>
  bool operator==(Ptr<U> const& other) const noexcept {
    return target_ == other.ptr();
  }
  bool operator==(T const* other) const noexcept { return target_ == other; }

 private:
  T* target_ = nullptr;
};

/// A `Ptr` that was not null when it was made. Raises `RangeException` for a null one.
template <class T>
class ValidPtr : public Ptr<T> {
 public:
  template <std::convertible_to<Ptr<T>> From>
  ValidPtr(From from) : Ptr<T>(std::move(from)) {
    if (!*this) {
      throwNullValidPtr();
    }
  }
};

/// Makes a counted object. The result holds the only reference.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
  return Ptr<T>::adopt(new T(std::forward<Args>(args)...));
}

/// Null unless `from` points to a `T`.
template <class T, class U>
Ptr<T> dynamicCast(Ptr<U> const& from) {
  return dynamic_cast<T*>(from.ptr());
}

template <class T>
inline constexpr bool isPtr = false;
template <class T>
inline constexpr bool isPtr<Ptr<T>> = true;

}  // namespace Kiv
