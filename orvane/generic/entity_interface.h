#pragma once

#include <vector>

#include "orvane/framework/reflect/generic_if_entity.h"
#include "orvane/generic/attribute_access.h"

namespace Snmp {

/// The generic interface of an entity of any of the model's classes, driven by that class's table.
/// Callers get one from a type object or from `Kiv::wrap`, and hold it as a `Kiv::GenericIf` or a
/// `Kiv::GenericIfEntity`.
class KIV_HIDDEN EntityInterface : public Kiv::GenericIfEntity {
 public:
  using Table = std::span<AttributeAccess const>;

  GenericPtr attributeOp(AttributeOp const& op, Kiv::Ptr<GenericIf const> const& index,
                         GenericPtr const& value) override;
  AttributeIteratorConst attributeIteratorConst(Kiv::AttributeId id) const override;
  AttributeIteratorConst attributeIteratorKeyConst(
      Kiv::AttributeId id, Kiv::Ptr<GenericIf const> const& key) const override;

  void isDeferringIs(bool defers) override;
  void doNotification(Kiv::AttributeId id, void const* key) override;
  void handleNotification(Kiv::ActivityConfig* config) override;

 protected:
  EntityInterface(Table table, Kiv::Ptr<NotifieeConst> relay, Kiv::Entity* entity, bool isConst);

 private:
  /// The deferred changes of one collection: how many, and the key of the last.
  struct PendingKey {
    GenericPtr key;
    Kiv::U8 count = 0;
  };

  AttributeAccess const* find(Kiv::AttributeId id) const noexcept;
  PendingKey* pendingKeyOf(AttributeAccess const& attribute) noexcept;
  void onMember(AttributeAccess const& attribute, void const* key);
  void replay(AttributeAccess const& attribute, bool mayUseKey);

  Table table_;
  std::vector<PendingKey> pendingKeys_;  // parallel to the table, once it has begun to defer
};

template <class E>
class KIV_HIDDEN EntityInterfaceOf final : public EntityInterface {
 public:
  /// `entity` may be null.
  EntityInterfaceOf(Kiv::Ptr<E> const& entity, bool isConst)
      : EntityInterface(accessTable<E>, Kiv::make<RelayOf<E>>(), entity.ptr(), isConst) {}

  /// A writable interface of a new root, from an argument list that holds its name.
  static GenericPtr genericIfListConstructor(
      Kiv::Ptr<GenericIf const> const& list) requires Root<E> {
    auto const [name] = takeConstructorArguments<E>(list.ptr(), Schema<E>::typeName);
    return Kiv::wrap(Kiv::make<E>(name));
  }

  Kiv::KivType* type() const override { return E::_fwkType(); }
  GenericPtr clone() override {
    return Kiv::make<EntityInterfaceOf>(static_cast<E*>(obj()), isConst());
  }
  using EntityInterface::clone;
};

}  // namespace Snmp
