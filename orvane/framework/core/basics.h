#pragma once

#include <cstdint>
#include <type_traits>

/// Keeps a class or function out of its library's dynamic symbol table.
#define KIV_HIDDEN [[gnu::visibility("hidden")]]

namespace Kiv {

using U8 = std::uint8_t;
using U16 = unsigned short;
using U32 = unsigned int;
using S32 = int;
using U64 = unsigned long long;  // not uint64_t, which is another type on 64-bit targets

/// Numbers an attribute within its class. Each level of the class tree has a block of 128.
using AttributeId = S32;

/// The identifiers that belong to the framework's own bases.
namespace FwkAttr {
inline constexpr AttributeId fwkKey = 0;
inline constexpr AttributeId name = 1;
inline constexpr AttributeId zeroReferences = 5;
inline constexpr AttributeId isNondestructing = 6;
inline constexpr AttributeId syncMode = 135;
inline constexpr AttributeId announcement = 136;
inline constexpr AttributeId envelope = 144;
inline constexpr AttributeId kivHasAttrLogInterface = 154;
}  // namespace FwkAttr

/// What a function refuses beside each bool that it takes: `void xIs(Pointer auto) = delete;`. C++
/// turns a pointer into a bool without a word, so that `xIs("false")` would set the flag.
template <class T>
concept Pointer = std::is_pointer_v<T>;

/// Reports a broken invariant on the standard error stream and stops the process.
[[noreturn]] void assertionFailed(char const* condition, char const* header, int line) noexcept;

/// Checks an invariant in every build. `header` and `line` are the fixed label of the report, so
/// that a report from the field reads the same whichever release it came from.
inline void require(bool holds, char const* condition, char const* header, int line) noexcept {
  if (!holds) [[unlikely]] {
    assertionFailed(condition, header, line);
  }
}

/// Moves bit i of `x` to bit 31 - i.
constexpr U32 bitReverse(U32 x) {
  x = (x >> 1 & 0x55555555U) | (x & 0x55555555U) << 1;
  x = (x >> 2 & 0x33333333U) | (x & 0x33333333U) << 2;
  x = (x >> 4 & 0x0f0f0f0fU) | (x & 0x0f0f0f0fU) << 4;
  return __builtin_bswap32(x);
}

/// Asks for the memory at `offset` within `object`, without waiting for it. `object` may be null.
inline void prefetch(void const* object, U32 offset = 0) noexcept {
  // NOLINTNEXTLINE(performance-no-int-to-ptr): pointer arithmetic on null would be undefined
  __builtin_prefetch(reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(object) + offset));
}

/// Gives a variable a value for the length of a scope.
template <class T>
class ScopedValue {
 public:
  ScopedValue(T& variable, T value) : variable_(variable), saved_(variable) { variable = value; }
  ScopedValue(ScopedValue const&) = delete;
  ScopedValue& operator=(ScopedValue const&) = delete;
  ~ScopedValue() { variable_ = saved_; }

 private:
  T& variable_;
  T saved_;
};

}  // namespace Kiv
