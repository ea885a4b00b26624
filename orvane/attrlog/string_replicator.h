#pragma once

#include "orvane/attrlog/state_adapter.h"

namespace Snmp {

/// A string attribute, which travels in chunks and is applied only when the last has arrived.
class KIV_HIDDEN StringReplicator final : public Replicator {
 public:
  template <class Attr>
  explicit constexpr StringReplicator(Attr attribute) noexcept
      : Replicator(attribute, Kind::string),
        get_([](Kiv::Entity const& entity) {
          return Attr::get(static_cast<typename Attr::Owner const&>(entity));
        }),
        set_([](Kiv::Entity& entity, Kiv::String8 value) {
          Attr::set(static_cast<typename Attr::Owner&>(entity), std::move(value));
        }) {}

  bool serialize(StateAdapter& adapter) const override;
  void receive(StateAdapter& adapter, Incoming const& message) const override;

 private:
  Kiv::String8 (*get_)(Kiv::Entity const& entity);
  void (*set_)(Kiv::Entity& entity, Kiv::String8 value);
};

}  // namespace Snmp
