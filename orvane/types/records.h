// The values that collections hold and queries answer. They have equality but no order.

#pragma once

#include "orvane/types/keys.h"

namespace Snmp {

/// One subtree of the MIB, in a view or cut out of it. Filed under its root.
class ViewSubtree {
 public:
  ViewSubtree() = default;
  ViewSubtree(Kiv::String8 root, ViewType viewType) : root_(std::move(root)), viewType_(viewType) {}

  Kiv::String8 root() const { return root_; }
  ViewType viewType() const { return viewType_; }

  bool operator==(ViewSubtree const&) const = default;
  Kiv::String8 const& fwkKey() const { return root_; }

  static constexpr auto fields() {
    return std::tuple(constructorField("root", &ViewSubtree::root_),
                      constructorField("viewType", &ViewSubtree::viewType_));
  }
  ORVANE_VALUE_HOOKS(ViewSubtree);

 private:
  Kiv::String8 root_;
  ViewType viewType_ = included;
};

/// The identifier of a remote engine. Filed under its spec.
class RemoteEngineId {
 public:
  RemoteEngineId() = default;
  explicit RemoteEngineId(RemoteEngineIdSpec spec) : spec_(std::move(spec)) {}

  RemoteEngineIdSpec spec() const { return spec_; }
  Kiv::String8 engineId() const { return engineId_; }
  void engineIdIs(Kiv::String8 engineId) { engineId_ = std::move(engineId); }

  bool operator==(RemoteEngineId const&) const = default;
  RemoteEngineIdSpec const& fwkKey() const { return spec_; }

  static constexpr auto fields() {
    return std::tuple(constructorField("spec", &RemoteEngineId::spec_),
                      settableField("engineId", &RemoteEngineId::engineId_));
  }
  ORVANE_VALUE_HOOKS(RemoteEngineId);

 private:
  RemoteEngineIdSpec spec_;
  Kiv::String8 engineId_;
};

/// A part of the MIB that a handler outside the agent serves. Filed under its object identifier.
class Extension {
 public:
  Extension() = default;
  explicit Extension(Kiv::String8 oid) : oid_(std::move(oid)) {}

  Kiv::String8 oid() const { return oid_; }
  Kiv::String8 handler() const { return handler_; }
  void handlerIs(Kiv::String8 handler) { handler_ = std::move(handler); }
  /// Whether the handler is started afresh for each request.
  bool oneShot() const { return oneShot_; }
  void oneShotIs(bool oneShot) { oneShot_ = oneShot; }
  void oneShotIs(Kiv::Pointer auto) = delete;

  bool operator==(Extension const&) const = default;
  Kiv::String8 const& fwkKey() const { return oid_; }

  static constexpr auto fields() {
    return std::tuple(constructorField("oid", &Extension::oid_),
                      settableField("handler", &Extension::handler_),
                      settableField("oneShot", &Extension::oneShot_));
  }
  ORVANE_VALUE_HOOKS(Extension);

 private:
  Kiv::String8 oid_;
  Kiv::String8 handler_;
  bool oneShot_ = false;
};

/// Whether a notification is enabled, and a few words for an operator on why.
class NotificationStatus {
 public:
  NotificationStatus() = default;
  NotificationStatus(bool enabled, Kiv::String8 reason)
      : enabled_(enabled), reason_(std::move(reason)) {}
  NotificationStatus(Kiv::Pointer auto, Kiv::String8) = delete;

  bool enabled() const { return enabled_; }
  Kiv::String8 reason() const { return reason_; }

  bool operator==(NotificationStatus const&) const = default;

  static constexpr auto fields() {
    return std::tuple(constructorField("enabled", &NotificationStatus::enabled_),
                      constructorField("reason", &NotificationStatus::reason_));
  }
  ORVANE_VALUE_HOOKS(NotificationStatus);

 private:
  bool enabled_ = false;
  Kiv::String8 reason_;
};

}  // namespace Snmp
