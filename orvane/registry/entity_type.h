#pragma once

#include "orvane/attrlog/adapters.h"
#include "orvane/generic/entity_interface.h"

namespace Snmp {

/// The type object of the entity class `E`.
template <class E>
class KIV_HIDDEN EntityType final : public Kiv::KivType {
 public:
  EntityType() : KivType(Schema<E>::typeName, nullptr, Schema<E>::Base::_fwkType(), {}) {}

  Kiv::Ptr<Entity> newEntity(Kiv::Name const& name, Kiv::Dir* dir) const override {
    if constexpr (Root<E>) {
      return Kiv::make<E>(name);
    } else {
      return KivType::newEntity(name, dir);
    }
  }

  Kiv::Ptr<Entity> newEntity(Kiv::Ptr<Kiv::NboAttrLog::In> const& in, Kiv::ReactorFlags, Kiv::U32,
                             PtrInterface*) const override {
    return std::apply([](auto const&... each) { return Kiv::make<E>(each...); },
                      readConstructorArguments<E>(*Kiv::ValidPtr<Kiv::NboAttrLog::In>(in)));
  }

  bool constructedAlike(Entity const& a, Entity const& b) const override {
    auto const argumentsOf = [](Entity const& entity) {
      return collectArguments<E>(
          [&](auto argument) { return argument.get(static_cast<E const&>(entity)); });
    };
    return argumentsOf(a) == argumentsOf(b);
  }

  void childAttrLogIs(Kiv::Ptr<Kiv::KivAttr const> const& attr, Kiv::Ptr<PtrInterface> const& child,
                      Kiv::Ptr<Kiv::NboAttrLog::Out> const& out) const override {
    bool isOurs = false;
    forEach(Schema<E>::attributes(), [&]<class Attr>(Attr) {
      if constexpr (Attr::kind == Kiv::AttrKinds::members) {
        if (attr->name() == Attr::name) {
          announceChild(Attr::id, dynamic_cast<typename Attr::Type*>(child.ptr()), out);
          isOurs = true;
        }
      }
    });
    if (!isOurs) {
      base()->childAttrLogIs(attr, child, out);
    }
  }

  using KivType::genericIf;

  GenericPtr genericIf(Kiv::GenericIf const* arguments, bool isConst) const override {
    if constexpr (Root<E>) {
      return E::GenericIf_::genericIfListConstructor(arguments);
    } else {
      return KivType::genericIf(arguments, isConst);
    }
  }

  GenericPtr genericIf(Kiv::String8 const& text, bool isConst) const override {
    return genericIf_(Kiv::strepToValue<Kiv::Ptr<E>>(text).ptr(), isConst);
  }

  GenericPtr genericIf_(PtrInterface* object, bool isConst) const override {
    return Kiv::make<typename E::GenericIf_>(dynamic_cast<E*>(object), isConst);
  }

 private:
  static void announceChild(Kiv::AttributeId id, Entity* child,
                            Kiv::Ptr<Kiv::NboAttrLog::Out> const& out) {
    Kiv::Ptr<Entity> const owner = child && out ? child->parent() : nullptr;
    auto const adapter = Kiv::dynamicCast<typename E::KivNboAttrLogSa>(
        owner ? owner->kivNboAttrLogSa(out) : nullptr);
    if (!adapter) {
      Kiv::throwInternalException("the child is not a member of an entity on that log");
    }
    if (adapter->has(Kiv::ReactorFlags::readOnly) && !adapter->convertedToWritable()) {
      adapter->doThrowReadOnly(E::_fwkType()->attrWithId(id));
    }
    Kiv::ReactorFlags flags = adapter->kiv_bitSet() & Kiv::ReactorFlags::notificationBitMask();
    flags.flagIs(Kiv::ReactorFlags::ownerOnly, false);
    adapter->announceChild(id, *child, flags);  // weighed as any change is
  }
};

}  // namespace Snmp
