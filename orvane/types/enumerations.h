// The enumerations of the model.
//
// A variable may hold a number outside its list, as when a newer peer has sent one: setters store
// it, and it prints as "AuthType(7)". `AuthTypeInstance(number)` and `AuthTypeInstance(name)`, and
// their like, check instead, and raise `Kiv::RangeException`.

#pragma once

#include "orvane/types/enumeration.h"

namespace Snmp {

/// How a user's messages are authenticated.
enum AuthType : Kiv::S32 { authNone = 0, authMd5 = 1, authSha = 2 };
ORVANE_ENUMERATION(AuthType, authNone, authMd5, authSha);

/// How a user's messages are encrypted.
enum PrivacyType : Kiv::S32 { privacyNone = 0, privacyDes = 1, privacyAes = 2 };
ORVANE_ENUMERATION(PrivacyType, privacyNone, privacyDes, privacyAes);

/// The protection that a message must have.
enum AuthLevel : Kiv::S32 { levelNoAuth = 0, levelAuth = 1, levelAuthAndPriv = 2 };
ORVANE_ENUMERATION(AuthLevel, levelNoAuth, levelAuth, levelAuthAndPriv);

enum ProtocolVersion : Kiv::S32 { v1 = 1, v2c = 2, v3 = 3 };
ORVANE_ENUMERATION(ProtocolVersion, v1, v2c, v3);

/// Whether a subtree is in a view or cut out of it.
enum ViewType : Kiv::S32 { included = 1, excluded = 2 };
ORVANE_ENUMERATION(ViewType, included, excluded);

/// An inform is acknowledged; a trap is not.
enum NotificationType : Kiv::S32 { trap = 1, inform = 2 };
ORVANE_ENUMERATION(NotificationType, trap, inform);

enum AccessType : Kiv::S32 { ro = 1, rw = 2 };
ORVANE_ENUMERATION(AccessType, ro, rw);

/// A switch that can leave the decision to the next level.
enum NotificationEnabled : Kiv::S32 { notifDefault = 0, notifEnabled = 1, notifDisabled = 2 };
ORVANE_ENUMERATION(NotificationEnabled, notifDefault, notifEnabled, notifDisabled);

/// The SMIv2 textual convention of that name.
enum RowStatus : Kiv::S32 {
  active = 1,
  notInService = 2,
  notReady = 3,
  createAndGo = 4,
  createAndWait = 5,
  destroy = 6,
};
ORVANE_ENUMERATION(RowStatus, active, notInService, notReady, createAndGo, createAndWait, destroy);

}  // namespace Snmp
