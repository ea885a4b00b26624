#pragma once

#include <concepts>
#include <memory>

#include "orvane/framework/core/exception.h"
#include "orvane/framework/reflect/kiv_type.h"

namespace Kiv {

/// A value or an entity, reached without knowing its type.
///
/// The interface of a value holds its own copy; that of an entity holds the entity. A const
/// interface refuses writes and hands out const interfaces. A refused request changes nothing.
class GenericIf : public PtrInterface::Notifiee {
 public:
  struct AttributeOp {
    enum OpId : U32 {
      get = 0,  ///< a collection wants a key as the index, a function an argument list
      count = 1,
      modificationCount = 2,
      contains = 3,
      set = 128,  ///< also inserts a value, or makes a member from an argument list
      del = 129,
      lastWrite = 255,
      // Of a value as a whole (attribute 0), with the other operand as the index:
      equal = 256,
      notEqual = 257,
      greater = 258,
      less = 259,
      greaterOrEqual = 260,
      lessOrEqual = 261,
      isDefault = 262,
    };

    AttributeId attributeId;
    U32 opId;

    bool isWrite() const noexcept { return opId >= set && opId <= lastWrite; }
  };

  class List;
  class List_;
  class Observer;
  class AttributeIteratorConst;
  class IteratorState;

  bool isConst() const noexcept { return isConst_; }
  virtual KivType* type() const = 0;
  virtual String8 strRep() const = 0;

  /// Another interface with the same const flag, on a copy of the value or on the same entity.
  virtual Ptr<GenericIf> clone() = 0;
  Ptr<GenericIf const> clone() const { return const_cast<GenericIf*>(this)->clone(); }

  /// The address of what it holds, if that is a `type`; raises `TypeException` if not.
  virtual void const* voidPtrIs(KivType const* type) const = 0;
  void const* voidPtrIs(Ptr<KivType const> const& type) const { return voidPtrIs(type.ptr()); }

  /// Raises `UnknownAttrException` for a name that the type does not have.
  virtual AttributeId attributeId(String8 name) const;
  /// Empty for an identifier that the type does not have.
  virtual String8 attributeString(AttributeId id) const;

  /// Performs one operation on one attribute. A set gives null, and so does a missing entity.
  virtual Ptr<GenericIf> attributeOp(AttributeOp const& op, Ptr<GenericIf const> const& index,
                                     Ptr<GenericIf> const& value);

  /// A walk over the collection `id` from its first member.
  virtual AttributeIteratorConst attributeIteratorConst(AttributeId id) const;
  /// A walk from the member under `key`; at its end at once if there is none.
  virtual AttributeIteratorConst attributeIteratorKeyConst(AttributeId id,
                                                           Ptr<GenericIf const> const& key) const;

  // The steps of a walk. `AttributeIteratorConst` calls them and is the easier way to use them.

  Ptr<GenericIf> attributeIterator_iterObj(AttributeIteratorConst const& it) const;
  Ptr<GenericIf const> attributeIterator_iterKey(AttributeIteratorConst const& it) const;
  void attributeIterator_iterInc(AttributeIteratorConst const& it) const;
  bool attributeIterator_nonNull(AttributeIteratorConst const& it) const;
  std::unique_ptr<IteratorState> attributeIterator_iterClone(
      AttributeIteratorConst const& it) const;
  /// Ends the walk now and lets its member go. An iterator that dies needs no such call.
  void attributeIterator_iterDel(AttributeIteratorConst const& it) const;

  /// Tells the observers that an attribute, or a collection as a whole, has changed.
  void onAttribute(AttributeId id) override;
  /// Tells the observers that one member of a collection has changed.
  void onAttribute(AttributeId id, Ptr<GenericIf const> const& key);

  [[noreturn]] static void throwConstException(char const* message);
  [[noreturn]] static void throwTypeException(char const* name);
  [[noreturn]] static void throwBadIndexAttrException(char const* attribute);
  [[noreturn]] static void throwOpNotSupportedException(char const* attribute, U32 opId);
  [[noreturn]] static void throwUnknownAttrException(char const* name);
  [[noreturn]] static void throwUnknownArgException(char const* name);

 protected:
  explicit GenericIf(bool isConst) noexcept : isConst_(isConst) {}

  /// Tells the observers that `id` has changed: one member of it, whose key `makeKey()` gives, or
  /// all of it if that gives null. An observer that cannot be told, since there is no memory for
  /// the key or for the list of observers, hears of that through `onNotificationException(id)`
  /// instead, and so none misses a change without knowing. Only what an observer's failure handler
  /// raises leaves; the observers after it are then not told.
  template <std::invocable MakeKey>
  void tellObservers(AttributeId id, MakeKey const& makeKey) {
    Ptr<GenericIf const> key;
    struct Maker {
      MakeKey const& make;
      Ptr<GenericIf const>& made;
    } const maker{makeKey, key};
    auto const makeInto = [](void const* to) {
      Maker const& from = *static_cast<Maker const*>(to);
      from.made = from.make();
    };
    tellObservers(id, &key, makeInto, &maker);
  }

  void refuseWriteIfConst(AttributeOp const& op) const {
    if (isConst_ && op.isWrite()) {
      throwConstException("attempting to modify a const instance");
    }
  }

 private:
  /// With `*key`, unless `key` is null; `makeKey(maker)`, unless null, makes it first.
  void tellObservers(AttributeId id, Ptr<GenericIf const> const* key,
                     void (*makeKey)(void const* maker), void const* maker);

  bool isConst_;
};

/// Where a walk stands. The key and the member are asked for only before its end.
class GenericIf::IteratorState {
 public:
  virtual ~IteratorState() = default;

  virtual bool atEnd() const = 0;
  virtual void advance() = 0;
  virtual Ptr<GenericIf const> key() const = 0;
  virtual Ptr<GenericIf> obj(bool isConst) const = 0;
  virtual std::unique_ptr<IteratorState> clone() const = 0;
};

/// Walks a live collection in map order. Members may come and go between two steps. It keeps its
/// interface and its current member alive, and a copy walks on its own.
class GenericIf::AttributeIteratorConst {
 public:
  AttributeIteratorConst(Ptr<GenericIf const> owner, AttributeId id,
                         std::unique_ptr<IteratorState> state) noexcept
      : owner_(std::move(owner)), id_(id), state_(std::move(state)) {}
  AttributeIteratorConst(AttributeIteratorConst const& other)
      : AttributeIteratorConst(other.owner_, other.id_,
                               other.owner_->attributeIterator_iterClone(other)) {}
  AttributeIteratorConst& operator=(AttributeIteratorConst other) noexcept {
    std::swap(owner_, other.owner_);
    std::swap(id_, other.id_);
    std::swap(state_, other.state_);
    return *this;
  }

  AttributeId attributeId() const noexcept { return id_; }
  explicit operator bool() const { return owner_->attributeIterator_nonNull(*this); }

  /// The current member's key, always const; null at the end.
  Ptr<GenericIf const> key() const { return owner_->attributeIterator_iterKey(*this); }
  /// The current member, or a copy of the current value; null at the end.
  Ptr<GenericIf> obj() const { return owner_->attributeIterator_iterObj(*this); }

  /// At the end it stays there.
  AttributeIteratorConst& operator++() {
    owner_->attributeIterator_iterInc(*this);
    return *this;
  }

 private:
  friend class GenericIf;

  Ptr<GenericIf const> owner_;
  AttributeId id_;
  mutable std::unique_ptr<IteratorState> state_;  // null counts as the end
};

/// An interface of a copy of `value`, or of the entity that `value` points to (null for null).
template <class T>
Ptr<GenericIf> wrap(T const& value, bool isConst = false) {
  if constexpr (!isPtr<T>) {
    return typeOf<T>()->genericIf(static_cast<void const*>(&value), isConst);
  } else if constexpr (std::is_convertible_v<T, Ptr<PtrInterface>>) {
    return KivType::genericIf(static_cast<PtrInterface*>(value.ptr()), isConst);
  } else {
    return KivType::genericIf(static_cast<PtrInterface const*>(value.ptr()));
  }
}

inline Ptr<GenericIf> wrap(char const* text, bool isConst = false) {
  return wrap(String8(text), isConst);
}

/// The `T` that `generic` holds. Raises `TypeException` if it holds something else. An entity is
/// asked for as a `Ptr` to const.
template <class T>
[[gnu::always_inline]] inline T unwrap(GenericIf const& generic) {
  void const* const held = generic.voidPtrIs(typeOf<T>());
  if constexpr (isPtr<T>) {
    return static_cast<decltype(std::declval<T>().ptr())>(held);
  } else {
    return *static_cast<T const*>(held);
  }
}

/// The same for an operand that may be missing, which raises `TypeException` with `name`.
template <class T>
[[gnu::always_inline]] inline T unwrapOperand(GenericIf const* generic, char const* name) {
  if (!generic) {
    GenericIf::throwTypeException(name);
  }
  return unwrap<T>(*generic);
}

}  // namespace Kiv
