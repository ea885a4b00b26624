// The adapter class of each entity class, such as `Snmp::Config::KivNboAttrLogSa`.
//
// A program that only replicates needs nothing from here: `Kiv::Connection` makes and drives the
// adapters. These classes add no behaviour to `StateAdapter`, only its operations by name.

#pragma once

#include "orvane/attrlog/state_adapter.h"
#include "orvane/model/classes.h"

namespace Snmp {

// Lets `ORVANE_ADAPTER` find the adapter to inherit from, given only the entity class that the
// schema names as its base.
template <class E>
struct AdapterOf {
  using Type = typename E::KivNboAttrLogSa;
};

// Ends the chain of bases: an entity class directly under `Kiv::Entity` gets an adapter directly
// under `StateAdapter`. The general template would pick the framework's own
// `Kiv::Entity::KivNboAttrLogSa` instead.
template <>
struct AdapterOf<Kiv::Entity> {
  using Type = StateAdapter;
};

/// What `CollectionReplicator::serializeMember` takes for a member, or for a value.
template <class Content>
void const* contentAddress(Content const& content) {
  // `serializeMember` casts the untyped address straight back to the collection's `T`, so for a
  // member it has to be that of the entity, not of the smart pointer that holds it. The address is
  // borrowed for the call.
  if constexpr (Kiv::isPtr<Content>) {
    return content.ptr();
  } else {
    return &content;
  }
}

}  // namespace Snmp

// clang-format off

#define ORVANE_ADAPT_SETTABLE(id, attr, Name, ...)                                                \
  void on##Name() { doNotification(id, nullptr); }                                                \
  bool kivHandle##Name##Serialize() { return replicator(id).serialize(*this); }

// Keys go down as untyped addresses, so `K` must be the key type of the collection with this `id`.
// With `isDeleted`, the content is ignored and null is passed, which `serializeMember` takes for a
// removal. The two adapter operations exist only where `T` is an entity class: being constrained
// templates, they drop out for a collection of values instead of failing to compile.
// `std::type_identity_t` keeps `M` from being deduced from the argument, so it stays `T` unless
// the caller names another.
#define ORVANE_ADAPT_COLLECTION(id, attr, Name, K, T)                                             \
  void on##Name(K const& key) { doNotification(id, &key); }                                       \
  bool kivHandle##Name##SerializeColl() { return replicator(id).serialize(*this); }               \
  void kivHandle##Name##SerializeSing(K const& key, Attr::Name##Attr::Result const& content,      \
                                      bool isDeleted = false) {                                   \
    collectionReplicator(id).serializeMember(*this, &key,                                         \
                                             isDeleted ? nullptr : contentAddress(content));      \
  }                                                                                               \
  template <std::derived_from<Kiv::Entity> M = T>                                                 \
  Kiv::Ptr<typename M::KivNboAttrLogSa> attr##NboAttrLogAdapterIs(Kiv_BitSet flags,               \
      Kiv::ValidPtr<std::type_identity_t<M>> const& member, Kiv::U32 /*word*/,                    \
      Kiv::Ptr<Out> const& /*out*/, Kiv::PtrInterface* channel) {                                 \
    return static_cast<typename M::KivNboAttrLogSa*>(                                             \
        memberAdapterIs(id, flags, *member, channel).ptr());                                      \
  }                                                                                               \
  template <std::derived_from<Kiv::Entity> M = T>                                                 \
  Kiv::Ptr<typename M::KivNboAttrLogSa> attr##NboAttrLogAdapterDel(                               \
      Kiv::Ptr<std::type_identity_t<M>> const& member) {                                          \
    return static_cast<typename M::KivNboAttrLogSa*>(memberAdapterDel(id, member.ptr()).ptr());   \
  }

// A settable attribute has no keys, so one due mark at its position in the flow record is all
// there is to keep.
#define ORVANE_RECORD_SETTABLE(id, attr, Name, ...)                                               \
  void kivIs##Name##DirtyIs(bool dirty) { isDueIs(positionOf<Attr::Name##Attr>, dirty); }

// Two separate records. The due mark, which is the inverse of `synced`, asks for the whole
// collection between markers; a dirty key asks for that key alone. In a flow-out step
// `CollectionReplicatorOf::serialize` makes the full pass first, if it is due, and then sends the
// dirty keys. Clearing one record leaves the other as it was.
#define ORVANE_RECORD_COLLECTION(id, attr, Name, K, T)                                            \
  void kiv##Name##HasSyncedIs(bool synced) { isDueIs(positionOf<Attr::Name##Attr>, !synced); }    \
  void kivIs##Name##DirtyIs(K const& key, bool flag) {                                            \
    keyIsDirty(positionOf<Attr::Name##Attr>, key, flag);                                          \
  }                                                                                               \
  bool kivIs##Name##DirtyDel(K const& key) { return keyIsClean(positionOf<Attr::Name##Attr>, key); }

// Adapters and their `FlowOut` classes both inherit along the entity hierarchy, so each adds only
// the operations of its own class's attributes. The public constructor passes this class's table;
// the protected one hands on the table of a derived class, so that `StateAdapter` gets the one for
// the adapter actually made and not a base's shorter list. The casts in `notifier` and `flowOut`
// are unchecked: the first rests on the constructor taking a `Class`, the second on the flow
// record being one that `flowOutIs` made.
#define ORVANE_ADAPTER(Class)                                                                     \
  class Class::KivNboAttrLogSa : public AdapterOf<Schema<Class>::Base>::Type {                    \
    using Attr = Schema<Class>;                                                                   \
    using Base = AdapterOf<Attr::Base>::Type;                                                     \
                                                                                                  \
   public:                                                                                        \
    class FlowOut : public Base::FlowOut {                                                        \
     public:                                                                                      \
      using Inherited = Base::FlowOut;                                                            \
      using Inherited::Inherited;                                                                 \
      ORVANE_ATTRIBUTES_##Class(ORVANE_SKIP, ORVANE_RECORD_SETTABLE,                              \
                                ORVANE_RECORD_COLLECTION, ORVANE_SKIP)                            \
    };                                                                                            \
                                                                                                  \
    KivNboAttrLogSa(Kiv_BitSet flags, Kiv::ValidPtr<Class> const& entity, Kiv::U32 /*word*/,      \
                    Kiv::Ptr<Out> const& out, Kiv::PtrInterface* channel)                         \
        : Base(adapterClassOf<Class>(), flags, *entity, out, channel) {}                          \
                                                                                                  \
    using Base::onNotification;                                                                   \
    Kiv::Ptr<Class> notifier() const { return static_cast<Class*>(kivNotifierEntity()); }         \
    Kiv::Ptr<FlowOut> flowOut() const { return static_cast<FlowOut*>(flowRecord()); }             \
    Kiv::Ptr<Kiv::NboAttrLog::FlowOut> flowOutIs(Kiv::ConnectDesc const& connectDesc,             \
                                                 Kiv::AttributeId start) override {               \
      return Kiv::make<FlowOut>(*this, adapterClass(), connectDesc, start);                       \
    }                                                                                             \
    ORVANE_ATTRIBUTES_##Class(ORVANE_SKIP, ORVANE_ADAPT_SETTABLE,                                 \
                              ORVANE_ADAPT_COLLECTION, ORVANE_SKIP)                               \
                                                                                                  \
   protected:                                                                                     \
    KivNboAttrLogSa(AdapterClass const& derived, Kiv_BitSet flags, Kiv::Entity& entity,           \
                    Kiv::Ptr<Out> const& out, Kiv::PtrInterface* channel)                         \
        : Base(derived, flags, entity, out, channel) {}                                           \
  };

// clang-format on

namespace Snmp {
// A base must be complete when it is inherited from, so the list has to name an entity class
// before those derived from it. Collections impose no such order: the operations that cast to a
// member's adapter are templates, and need its definition only where they are called.
ORVANE_FOR_EACH_ENTITY_CLASS(ORVANE_ADAPTER)
}
