// The values that key the configuration's collections. Each is ordered field by field.

#pragma once

#include "orvane/net/vrf_name.h"
#include "orvane/types/enumerations.h"
#include "orvane/types/value.h"

namespace Snmp {

/// Names a group. The same name may stand for one group in each protocol version.
class GroupSpec {
 public:
  GroupSpec() = default;
  GroupSpec(Kiv::String8 name, ProtocolVersion protocolVersion)
      : name_(std::move(name)), protocolVersion_(protocolVersion) {}

  Kiv::String8 name() const { return name_; }
  ProtocolVersion protocolVersion() const { return protocolVersion_; }

  bool operator==(GroupSpec const&) const = default;
  Kiv::U32 hash() const { return keyHash(static_cast<Kiv::U32>(protocolVersion_), name_); }

  static constexpr auto fields() {
    return std::tuple(constructorField("name", &GroupSpec::name_),
                      constructorField("protocolVersion", &GroupSpec::protocolVersion_));
  }
  ORVANE_VALUE_HOOKS(GroupSpec);

 private:
  Kiv::String8 name_;
  ProtocolVersion protocolVersion_ = v1;
};

/// Names a local user. The same name may stand for one user in each protocol version.
class UserSpec {
 public:
  UserSpec() = default;
  UserSpec(Kiv::String8 name, ProtocolVersion protocolVersion)
      : name_(std::move(name)), protocolVersion_(protocolVersion) {}

  Kiv::String8 name() const { return name_; }
  ProtocolVersion protocolVersion() const { return protocolVersion_; }

  bool operator==(UserSpec const&) const = default;
  Kiv::U32 hash() const { return keyHash(static_cast<Kiv::U32>(protocolVersion_), name_); }

  static constexpr auto fields() {
    return std::tuple(constructorField("name", &UserSpec::name_),
                      constructorField("protocolVersion", &UserSpec::protocolVersion_));
  }
  ORVANE_VALUE_HOOKS(UserSpec);

 private:
  Kiv::String8 name_;
  ProtocolVersion protocolVersion_ = v1;
};

/// Names a user of a remote engine.
class RemoteUserSpec {
 public:
  RemoteUserSpec() = default;
  RemoteUserSpec(Kiv::String8 hostname, Kiv::U16 port, Kiv::String8 userName)
      : hostname_(std::move(hostname)), port_(port), userName_(std::move(userName)) {}

  Kiv::String8 hostname() const { return hostname_; }
  Kiv::U16 port() const { return port_; }
  Kiv::String8 userName() const { return userName_; }

  bool operator==(RemoteUserSpec const&) const = default;
  Kiv::U32 hash() const { return keyHash(port_, hostname_, userName_); }

  static constexpr auto fields() {
    return std::tuple(constructorField("hostname", &RemoteUserSpec::hostname_),
                      constructorField("port", &RemoteUserSpec::port_),
                      constructorField("userName", &RemoteUserSpec::userName_));
  }
  ORVANE_VALUE_HOOKS(RemoteUserSpec);

 private:
  Kiv::String8 hostname_;
  Kiv::U16 port_ = 0;
  Kiv::String8 userName_;
};

/// Names a destination of notifications.
class NotificationSinkSpec {
 public:
  NotificationSinkSpec() = default;
  NotificationSinkSpec(Kiv::String8 hostname, L3::VrfName vrf, Kiv::U16 port,
                       Kiv::String8 securityName)
      : hostname_(std::move(hostname)),
        vrf_(std::move(vrf)),
        port_(port),
        securityName_(std::move(securityName)) {}

  Kiv::String8 hostname() const { return hostname_; }
  L3::VrfName vrf() const { return vrf_; }
  Kiv::U16 port() const { return port_; }
  /// A user's name or, before version 3, a community string.
  Kiv::String8 securityName() const { return securityName_; }

  bool operator==(NotificationSinkSpec const&) const = default;
  Kiv::U32 hash() const { return keyHash(port_, vrf_, hostname_, securityName_); }

  static constexpr auto fields() {
    return std::tuple(constructorField("hostname", &NotificationSinkSpec::hostname_),
                      constructorField("vrf", &NotificationSinkSpec::vrf_),
                      constructorField("port", &NotificationSinkSpec::port_),
                      constructorField("securityName", &NotificationSinkSpec::securityName_));
  }
  ORVANE_VALUE_HOOKS(NotificationSinkSpec);

 private:
  Kiv::String8 hostname_;
  L3::VrfName vrf_;
  Kiv::U16 port_ = 0;
  Kiv::String8 securityName_;
};

/// Names a remote engine.
class RemoteEngineIdSpec {
 public:
  RemoteEngineIdSpec() = default;
  RemoteEngineIdSpec(Kiv::String8 hostname, Kiv::U16 port)
      : hostname_(std::move(hostname)), port_(port) {}

  Kiv::String8 hostname() const { return hostname_; }
  Kiv::U16 port() const { return port_; }

  bool operator==(RemoteEngineIdSpec const&) const = default;
  Kiv::U32 hash() const { return keyHash(port_, hostname_); }

  static constexpr auto fields() {
    return std::tuple(constructorField("hostname", &RemoteEngineIdSpec::hostname_),
                      constructorField("port", &RemoteEngineIdSpec::port_));
  }
  ORVANE_VALUE_HOOKS(RemoteEngineIdSpec);

 private:
  Kiv::String8 hostname_;
  Kiv::U16 port_ = 0;
};

}  // namespace Snmp
