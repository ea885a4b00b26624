#pragma once

#include <exception>
#include <new>
#include <utility>

#include "orvane/framework/core/bit_set.h"
#include "orvane/framework/core/string.h"

namespace Kiv {

/// The base of everything that the libraries raise, apart from `std::bad_alloc`.
class Exception : public std::exception {
 public:
  enum Id : int {
    anyId = 0,  ///< for `Expect`: every exception
    internalId = 1,
    unknownAttrId = 3,
    rangeId = 12,
    nameInUseId = 16,
    constId = 30,
    badIndexAttrId = 31,
    opNotSupportedId = 32,
    typeId = 33,
    unknownArgId = 34,
    readOnlyId = 41,
    attrLogEntityId = 42,
    attrLogRecordId = 47,
    entityIdUnavailableId = 48,
  };

  /// A set of identifiers.
  class IdBitArray {
   public:
    IdBitArray& add(Id id) {
      bits_.set(id);
      return *this;
    }
    bool has(Id id) const { return bits_.test(id); }

   private:
    BitSet<64, U64> bits_;
  };

  Exception(String8 message, IdBitArray ids) noexcept;

  String8 const& message() const noexcept { return message_; }
  char const* what() const noexcept override;
  IdBitArray ids() const noexcept { return ids_; }

  /// Whether it was raised under an `Expect` for it. A handler that logs or traps exceptions can
  /// pass over these: somebody is waiting to catch them.
  bool wasExpected() const noexcept { return wasExpected_; }

 private:
  String8 message_;
  IdBitArray ids_;
  bool wasExpected_;
};

/// An exception class that adds nothing but its identifier.
template <Exception::Id id>
class ExceptionWithId : public Exception {
 public:
  explicit ExceptionWithId(String8 message, IdBitArray ids = {}) noexcept
      : Exception(std::move(message), ids.add(id)) {}
};

/// The library was used in a way that it does not allow.
using InternalException = ExceptionWithId<Exception::internalId>;
/// A number, name, text or message does not denote a value of its type.
using RangeException = ExceptionWithId<Exception::rangeId>;
/// A member exists under that key with other constructor arguments.
using NameInUseException = ExceptionWithId<Exception::nameInUseId>;

/// A generic value is missing or of the wrong type. The message names the type or the argument.
using TypeException = ExceptionWithId<Exception::typeId>;
using UnknownAttrException = ExceptionWithId<Exception::unknownAttrId>;
/// An argument list is too long. The message names what it was meant for.
using UnknownArgException = ExceptionWithId<Exception::unknownArgId>;
/// An index was given where none belongs. The message names the attribute.
using BadIndexAttrException = ExceptionWithId<Exception::badIndexAttrId>;
/// A write through a const generic interface.
using ConstException = ExceptionWithId<Exception::constId>;

/// A local change to an entity that this end of a connection may not write.
using ReadOnlyException = ExceptionWithId<Exception::readOnlyId>;
/// A reference on the attribute log names an entity of the wrong class.
using AttrLogEntityException = ExceptionWithId<Exception::attrLogEntityId>;
/// A message was dropped before it was committed. Writing it again may succeed.
using AttrLogRecordException = ExceptionWithId<Exception::attrLogRecordId>;
/// An entity has no identifier on a log, and cannot be given one now.
using EntityIdUnavailableException = ExceptionWithId<Exception::entityIdUnavailableId>;

/// An attribute does not take a generic operation. The message names the attribute.
class OpNotSupportedException : public ExceptionWithId<Exception::opNotSupportedId> {
 public:
  OpNotSupportedException(String8 attribute, U32 opId) noexcept
      : ExceptionWithId(std::move(attribute)), opId_(opId) {}
  U32 opId() const noexcept { return opId_; }

 private:
  U32 opId_;
};

// Out of line, so that a check costs its caller one call.
[[noreturn]] void throwRangeException(String8 const& message);
[[noreturn]] void throwInternalException(String8 const& message);
[[noreturn]] void throwNameInUseException(String8 const& message);

/// Declares, for a scope on this thread, that exceptions with one identifier will be caught.
class Expect {
 public:
  explicit Expect(Exception::Id id) noexcept : id_(id), outer_(std::exchange(innermost_, this)) {}
  Expect(Expect const&) = delete;
  Expect& operator=(Expect const&) = delete;
  ~Expect() { innermost_ = outer_; }

  /// Whether a guard in force covers one of `ids`.
  static bool covers(Exception::IdBitArray ids) noexcept;

 private:
  friend class Unheard;

  // One guard stands around every reactor call; this model makes it two plain stores.
  [[gnu::tls_model("initial-exec")]] static constinit thread_local Expect const* innermost_;

  Exception::Id id_;
  Expect const* outer_;
};

/// Stands around announcements that have nobody to raise to: those of an object's last release and
/// of its death. A dispatch that they make directly drops what a reactor's failure handler raises,
/// and goes on. A change that a reactor's callback or failure handler makes in turn has that
/// reactor as its caller: it runs inside an `Expect` guard put up since, and so is not covered.
class Unheard {
 public:
  /// Runs `announcements`, which `object` makes at its last release or its death, inside such a
  /// scope. Those for which there is no memory are left out.
  template <class Announcements>
  static void announce(PtrInterface const* object, Announcements announcements) noexcept {
    Unheard const scope(object);
    try {
      announcements();
    } catch (std::bad_alloc const&) {
      // Nobody is left to tell: the reactors have been told what they could be told.
    }
  }

  /// Whether a dispatch of `object`'s that is handling a callback's failure has nobody to raise to.
  static bool covers(PtrInterface const* object) noexcept;

  Unheard(Unheard const&) = delete;
  Unheard& operator=(Unheard const&) = delete;

 private:
  explicit Unheard(PtrInterface const* object) noexcept
      : object_(object), guard_(Expect::innermost_), outer_(std::exchange(innermost_, this)) {}
  ~Unheard() { innermost_ = outer_; }

  [[gnu::tls_model("initial-exec")]] static constinit thread_local Unheard const* innermost_;

  PtrInterface const* object_;
  Expect const* guard_;  ///< the one in force as it began
  Unheard const* outer_;
};

}  // namespace Kiv
