#pragma once

namespace Snmp::Testing {

/// The full name of each type, in the order of the section `.kiv.type`.
// clang-format off
inline constexpr char const* typeNames[] = {
    "Snmp::TestMib", "Snmp::NetSnmpConfig", "Snmp::Config", "Snmp::SysConfig",
    "Snmp::NotificationStatus", "Snmp::Extension", "Snmp::NotificationConfig",
    "Snmp::SpecificNotificationConfig", "Snmp::NotificationEnabled", "Snmp::Community",
    "Snmp::AccessType", "Snmp::RemoteEngineId", "Snmp::RemoteEngineIdSpec",
    "Snmp::NotificationSink", "Snmp::NotificationSinkSpec", "Snmp::NotificationType",
    "Snmp::RemoteUser", "Snmp::RemoteUserSpec", "Snmp::User", "Snmp::UserSpec", "Snmp::UserBase",
    "Snmp::Group", "Snmp::GroupSpec", "Snmp::View", "Snmp::ViewSubtree", "Snmp::ViewType",
    "Snmp::ProtocolVersion", "Snmp::AuthLevel", "Snmp::PrivacyType", "Snmp::AuthType",

    "Snmp::Status", "Snmp::Counters",

    "Snmp::RowStatus", "Snmp::ObjectIdentifier", "Snmp::String",
};
// clang-format on

}  // namespace Snmp::Testing
