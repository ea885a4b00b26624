/*
 * Supplies an entity with one integer attribute for tests that need something to change and to
 * watch.
 */
#pragma once

#include "orvane/framework/entity/mutators.h"

namespace Kiv {

/// The smallest entity class: one settable attribute.
class Gauge : public Entity {
 public:
  static constexpr AttributeId levelId = 258;

  struct NotifieeConst : EntityReactor<Gauge> {
    virtual void onLevel() {}
  };
  using Notifiee = NotifieeOf<Gauge>;

  explicit Gauge(Name name = "gauge") : Entity(std::move(name)) {}

  int level() const { return level_; }
  void levelIs(int level) { assign<Level>(*this, level_, level); }

 private:
  // Tells `assign` which attribute is being set and which callback announces it, so a setter needs
  // no dispatch code of its own.
  struct Level {
    using Owner = Gauge;
    static constexpr AttributeId id = levelId;
    static void tell(NotifieeConst& reactor) { reactor.onLevel(); }
  };

  int level_ = 0;
};

}  // namespace Kiv
