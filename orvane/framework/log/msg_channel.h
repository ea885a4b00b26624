#pragma once

#include "orvane/framework/entity/entity.h"

/// Lets the owner of a connection follow what the peer is doing on it.
namespace Kiv::MsgChannel {

enum class Mode : U32 {
  idle = 0,
  receiving = 1,        ///< strings, references or members have arrived
  syncModeChanged = 3,  ///< a synchronisation mode has arrived since
};

/// Knows which member is being made on a peer's behalf, for the reactors that are told of it.
class Constrainer {
 public:
  /// One channel. A connection hands it to each of its adapters, which keep its mode up to date.
  class KivEntry : public PtrInterface {
   public:
    Mode mode() const noexcept { return mode_; }
    void modeIs(Mode mode) noexcept { mode_ = mode; }

   private:
    Mode mode_ = Mode::idle;
  };

  /// The member's identifier on the log and its owner; none and null at any other time.
  EntityId deserializingEid() const noexcept { return eid_; }
  Entity* deserializingInParent() const noexcept { return parent_; }

 private:
  friend class DeserializingEidAnchor;

  EntityId eid_;
  Entity* parent_ = nullptr;
};

/// The calling thread's constrainer.
Constrainer* constrainer() noexcept;

/// Tells the constrainer, for a scope, which member is being made.
class DeserializingEidAnchor {
 public:
  DeserializingEidAnchor(EntityId eid, Entity* parent) noexcept
      : eid_(constrainer()->eid_, eid), parent_(constrainer()->parent_, parent) {}

 private:
  ScopedValue<EntityId> eid_;
  ScopedValue<Entity*> parent_;
};

}  // namespace Kiv::MsgChannel
