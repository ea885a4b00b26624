// What the tests of the receiving side share.

#pragma once

#include <gmock/gmock.h>

#include <functional>

#include "tests/support/raw_peer.h"
#include "tests/support/snapshot.h"

namespace Receiving {

using Kiv::AttributeId;
using Kiv::EntityId;
using Kiv::Ptr;
using Kiv::S32;
using Kiv::String8;
using Kiv::U16;
using Kiv::U32;
using Kiv::U64;
using Kiv::U8;
using Support::encoded;
using Support::Frame;
using Access = Kiv::Connection::Access;
using Header = Kiv::NboAttrLog::MsgHeader;
using Marker = Kiv::StreamAdapter::AttrTransactionType;

/// Attributes of `Snmp::Config`.
enum : AttributeId {
  // These numbers go into frame headers as they stand, so they must match the identifiers that the
  // connection uses for the same attributes.
  sysConfig = 258,
  serviceEnabled = 259,
  contact = 263,
  location = 264,
  notificationsGlobalEnabled = 268,
  view = 270,
  user = 271,
  group = 273,
  community = 274,
  notificationConfig = 276,
  vrf = 279,
};

/// The peer's identifiers for its configuration and for one more entity.
inline constexpr EntityId root{5};
inline constexpr EntityId other{9};

inline std::string text(String8 const& string) { return encoded(string); }

inline std::string preamble() {
  namespace Log = Kiv::NboAttrLog;
  return encoded(Log::streamMagic, Log::formatVersion, Log::End::connecting);
}

// The header fields after the first two keep their defaults. A negative `id` makes the frame a
// deletion, which is how `Relay` tells deletions apart.
inline Frame message(EntityId entity, AttributeId id, std::string payload) {
  return {{entity, id}, std::move(payload)};
}

// `total` is the length of the whole string and `offset` is where `bytes` belongs in it, so
// "hello" can go as (5, 0, "hel") and then (5, 3, "lo").
inline Frame chunk(EntityId entity, AttributeId id, U32 total, U32 offset, std::string bytes) {
  return message(entity, id, encoded(total, offset) + bytes);
}

inline Frame wholeString(EntityId entity, AttributeId id, std::string const& bytes) {
  return chunk(entity, id, static_cast<U32>(bytes.size()), 0, bytes);
}

inline Frame marker(EntityId entity, AttributeId id, Marker type) {
  return {{entity, id, 1, 0, Header::transactionMarker}, encoded(type, U32{0})};
}

// `arguments` must be encoded already; the new member's own identifier follows them.
inline Frame member(EntityId owner, AttributeId id, std::string const& arguments, EntityId its) {
  return {{owner, id, 1, 0, Header::memberAnnouncement}, arguments + encoded(its)};
}

// The length counts the bytes of `items`, not how many items there are.
inline std::string section(U8 tag, std::string const& items) {
  return encoded(tag, static_cast<U32>(items.size())) + items;
}

inline Frame announcement(std::string const& typeNames, std::string const& arguments, EntityId id) {
  return message(EntityId::logRoot(), Kiv::FwkAttr::announcement,
                 section(1, typeNames) + section(3, arguments) + section(4, encoded(id)));
}

/// Notes what it is told about a configuration, and then runs `then`.
struct Witness : Snmp::Config::Notifiee {
  static Ptr<Witness> of(Ptr<Snmp::Config> const& config) {
    auto witness = Kiv::make<Witness>();
    witness->notifierIs(config);
    witness->isRegisteredNotifieeIs(true);
    return witness;
  }

  void onContact() override { note("contact=" + notifier()->contact()); }
  // The sign is looked up during the call, so it tells whether the view exists at that moment, not
  // which change caused the call.
  void onView(Kiv::Name name) override { note(sign(notifier()->view(name)) + name); }
  void onNotificationConfig(Kiv::Name name) override {
    note(sign(notifier()->notificationConfig(name)) + name);
  }
  // Neither the name nor a sign is noted, so a vrf that comes and one that goes read alike.
  void onVrf(L3::VrfName) override { note("vrf"); }

  std::vector<std::string> told;
  // Does nothing by default, because `note` calls it unchecked and an empty function would throw.
  std::function<void()> then = [] {};

 private:
  static String8 sign(auto const& member) { return member ? "+" : "-"; }
  void note(String8 const& what) {
    // Noted before `then` runs, so whatever `then` sets off is listed after its cause.
    told.emplace_back(what.view());
    then();
  }
};

/// Makes the notification configuration `name` of `config` again, once, with `description`, as it
/// goes.
struct PutsBack : Snmp::Config::Notifiee {
  static Ptr<PutsBack> on(Ptr<Snmp::Config> const& config, char const* description) {
    auto reactor = Kiv::make<PutsBack>();
    // Set before registration, since a null description makes the callback do nothing. The text is
    // not copied here.
    reactor->description = description;
    reactor->notifierIs(config);
    reactor->isRegisteredNotifieeIs(true);
    return reactor;
  }

  void onNotificationConfig(Kiv::Name name) override {
    if (!notifier()->notificationConfig(name) && description) {
      // The exchange empties `description` before the call is made, so a notification from within
      // it, or a later removal, does not make the member again.
      const_cast<Snmp::Config&>(*notifier())
          .notificationConfigIs(name, std::exchange(description, nullptr));
    }
  }

  char const* description = nullptr;
};

/// A connection whose peer, played by hand, has announced an empty configuration as `root`. Both
/// ends may write, so an echo would show.
struct Receiver {
  Receiver() {
    peer.send(announcement(text("Snmp::Config"), text("snmp"), root));
    config = connection.dir()->entity<Snmp::Config>("snmp");
  }

  void send(std::initializer_list<Frame> frames) {
    std::string bytes;
    for (Frame const& frame : frames) {
      // The frames are joined so that they reach the peer's socket in a single call.
      bytes += Support::encodedFrame(frame);
    }
    peer.sendBytes(bytes);
  }

  Kiv::StreamAdapter& adapter(EntityId id) const { return *connection.demuxer().reactor(id); }

  // Must stay ahead of `connection`, which is initialized from it.
  Support::RawPeer peer{Access::shared()};
  Kiv::Connection& connection = peer.connection();
  Ptr<Snmp::Config> config;
};

}  // namespace Receiving
