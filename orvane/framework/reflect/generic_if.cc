/*
 * Supplies what a generic interface does when a subclass adds nothing: names and identifiers are
 * looked up in its type, while operations and walks are refused with an exception. The steps of a
 * walk work on the state held by the iterator, and a null state counts as the end. Changes go
 * through the private tellObservers(), which packs the identifier, key and key maker into one
 * record for the audience's untyped callbacks.
 */
#include "orvane/framework/reflect/generic_if.h"

#include "orvane/framework/reflect/generic_if_entity.h"

namespace Kiv {

AttributeId GenericIf::attributeId(String8 name) const {
  if (KivAttr const* const attr = type()->attr(name)) {
    return attr->id();
  }
  throw UnknownAttrException(type()->name() + " has no such attribute: " + name);
}

String8 GenericIf::attributeString(AttributeId id) const {
  KivAttr const* const attr = type()->attrWithId(id);
  return attr ? attr->name() : Name();
}

Ptr<GenericIf> GenericIf::attributeOp(AttributeOp const& op, Ptr<GenericIf const> const&,
                                      Ptr<GenericIf> const&) {
  // The const check comes first, so a write through a const interface raises ConstException even
  // if the attribute does not exist.
  refuseWriteIfConst(op);
  // Whole-value operations start at 256, so less (258) on this attribute is reported as
  // unsupported, while get (0) falls through to the unknown attribute error.
  if (op.attributeId == FwkAttr::fwkKey && op.opId >= AttributeOp::equal) {
    throwOpNotSupportedException(type()->name().charPtr(), op.opId);
  }
  throw UnknownAttrException(type()->name() + format(" has no such attribute: %d", op.attributeId));
}

GenericIf::AttributeIteratorConst GenericIf::attributeIteratorConst(AttributeId id) const {
  throw UnknownAttrException(type()->name() + format(" has no such collection: %d", id));
}

GenericIf::AttributeIteratorConst GenericIf::attributeIteratorKeyConst(
    AttributeId id, Ptr<GenericIf const> const& /*key*/) const {
  // The qualified call bypasses virtual dispatch. A subclass that overrides only the unkeyed walk
  // thus raises here instead of silently walking from the first member.
  return GenericIf::attributeIteratorConst(id);
}

bool GenericIf::attributeIterator_nonNull(AttributeIteratorConst const& it) const {
  return it.state_ && !it.state_->atEnd();
}

Ptr<GenericIf> GenericIf::attributeIterator_iterObj(AttributeIteratorConst const& it) const {
  // Passing isConst_ on keeps a const interface from handing out writable members.
  return attributeIterator_nonNull(it) ? it.state_->obj(isConst_) : nullptr;
}

Ptr<GenericIf const> GenericIf::attributeIterator_iterKey(AttributeIteratorConst const& it) const {
  return attributeIterator_nonNull(it) ? it.state_->key() : nullptr;
}

void GenericIf::attributeIterator_iterInc(AttributeIteratorConst const& it) const {
  if (attributeIterator_nonNull(it)) {
    it.state_->advance();
  }
}

std::unique_ptr<GenericIf::IteratorState> GenericIf::attributeIterator_iterClone(
    AttributeIteratorConst const& it) const {
  return it.state_ ? it.state_->clone() : nullptr;
}

void GenericIf::attributeIterator_iterDel(AttributeIteratorConst const& it) const {
  // The state is mutable, so a const iterator can be ended; later steps then see null and do
  // nothing.
  it.state_ = nullptr;
}

void GenericIf::onAttribute(AttributeId id) { tellObservers(id, nullptr, nullptr, nullptr); }

void GenericIf::onAttribute(AttributeId id, Ptr<GenericIf const> const& key) {
  tellObservers(id, &key, nullptr, nullptr);
}

void GenericIf::tellObservers(AttributeId id, Ptr<GenericIf const> const* key,
                              void (*makeKey)(void const* maker), void const* maker) {
  // Without an audience the key is never made, which spares its cost.
  Audience const* const observers = audience();
  if (!observers) {
    return;
  }
  // These pointers lead into the caller's stack frame, so the record must not be kept beyond this
  // call.
  struct Change {
    AttributeId id;
    Ptr<GenericIf const> const* key;
    void (*makeKey)(void const* maker);
    void const* maker;
  } const change{id, key, makeKey, maker};
  // Runs the maker, which fills the Ptr that key points to. It is handed over only when makeKey is
  // set, since it calls that unchecked.
  Audience::Prepare const prepare = [](void const* argument) {
    auto const& told = *static_cast<Change const*>(argument);
    told.makeKey(told.maker);
  };
  auto const callback = [](Audience::Reactor& reactor, void const* argument) {
    auto const& told = *static_cast<Change const*>(argument);
    auto& observer = static_cast<Observer&>(reactor);
    // The key is read at each call, not copied beforehand, so one made by prepare is seen. A null
    // pointer and a pointer to a null Ptr both select the call without a key.
    told.key&&* told.key ? observer.onAttribute(told.id, *told.key) : observer.onAttribute(told.id);
  };
  observers->passOn(*this, id, callback, &change, makeKey ? prepare : nullptr);
}

void GenericIf::throwConstException(char const* message) { throw ConstException(message); }
void GenericIf::throwTypeException(char const* name) { throw TypeException(name); }
void GenericIf::throwUnknownAttrException(char const* name) { throw UnknownAttrException(name); }
void GenericIf::throwUnknownArgException(char const* name) { throw UnknownArgException(name); }

void GenericIf::throwBadIndexAttrException(char const* attribute) {
  throw BadIndexAttrException(attribute);
}

void GenericIf::throwOpNotSupportedException(char const* attribute, U32 opId) {
  throw OpNotSupportedException(attribute, opId);
}

}  // namespace Kiv
