/*
 * Builds and throws the library's exceptions and tells whether a guard on the current thread
 * covers them. Guards form linked stacks with thread-local heads, searched from the innermost
 * outwards. Each guard must therefore end in the reverse order of its creation.
 */
#include "orvane/framework/core/exception.h"

#include "orvane/framework/core/ptr.h"

namespace Kiv {

// Coverage is settled now, while the raising scope's guards still stand; unwinding may remove them
// before a handler asks.
Exception::Exception(String8 message, IdBitArray ids) noexcept
    : message_(std::move(message)), ids_(ids), wasExpected_(Expect::covers(ids)) {}

char const* Exception::what() const noexcept { return message_.charPtr(); }

void throwRangeException(String8 const& message) { throw RangeException(message); }
void throwInternalException(String8 const& message) { throw InternalException(message); }
void throwNameInUseException(String8 const& message) { throw NameInUseException(message); }
void throwNullValidPtr() { throwRangeException("null ValidPtr"); }

[[gnu::tls_model("initial-exec")]] constinit thread_local Expect const* Expect::innermost_ =
    nullptr;

[[gnu::tls_model("initial-exec")]] constinit thread_local Unheard const* Unheard::innermost_ =
    nullptr;

bool Unheard::covers(PtrInterface const* object) noexcept {
  // A guard put up since a scope began is a callback's, and the callback is the caller.
  for (Unheard const* scope = innermost_; scope && scope->guard_ == Expect::innermost_;
       scope = scope->outer_) {
    if (scope->object_ == object) {
      return true;
    }
  }
  return false;
}

bool Expect::covers(Exception::IdBitArray ids) noexcept {
  for (Expect const* guard = innermost_; guard; guard = guard->outer_) {
    // A guard for anyId matches without consulting the set, so even an empty one is covered.
    if (guard->id_ == Exception::anyId || ids.has(guard->id_)) {
      return true;
    }
  }
  return false;
}

}  // namespace Kiv
