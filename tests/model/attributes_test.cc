// Every single-valued attribute of every class: its identifier, name, initial value and callback.

#include <limits>

#include "tests/model/recorder.h"

namespace Snmp::Testing {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Checks the attributes of one entity, in turn. Its reactor raises, so that each change shows both
/// the callback and the identifier that it runs under.
template <class E>
class Attributes {
 public:
  // Forwards its arguments to the entity's constructor, so a class keyed by a name, a spec or a
  // name with a description fits alike. The recorder is already attached when the body runs,
  // through its member initializer.
  template <class... Arguments>
  explicit Attributes(Arguments const&... arguments) : entity_(Kiv::make<E>(arguments...)) {
    recorder_->reaction = fail;
  }

  // T is deduced from the getter alone, because `type_identity_t` keeps `value` out of deduction;
  // a literal such as "" or nullptr then converts to the attribute's type. Owner is deduced apart
  // from E, since `&E::attr` has the type of the base class if the getter is declared there.
  template <class Owner, class T>
  void fixed(Kiv::AttributeId id, char const* name, T (Owner::*get)() const,
             std::type_identity_t<T> const& value) {
    EXPECT_EQ(entity_->attributeString(id), name);
    EXPECT_TRUE((*entity_.*get)() == value) << name;
  }

  // Sets the initial value, which must stay silent, then the changed one twice, of which the first
  // alone may be announced. For `contact` the calls are "", "noc", "noc", and the journal must
  // hold one callback.
  template <class Owner, class T>
  void settable(Kiv::AttributeId id, char const* name, T (Owner::*get)() const,
                void (Owner::*set)(Argument<T>), std::type_identity_t<T> const& initial,
                std::type_identity_t<T> const& changed) {
    fixed(id, name, get, initial);
    (*entity_.*set)(initial);
    (*entity_.*set)(changed);
    (*entity_.*set)(changed);
    // The reactor has raised by now, yet the setter must have returned normally and the new value
    // must be in place.
    fixed(id, name, get, changed);
    expectToldOnce(id, name);
  }

 private:
  void expectToldOnce(Kiv::AttributeId id, char const* name) {
    // The match is exact in number and order: the callback, then the failure reported under the
    // attribute's identifier. All attributes of an entity share the journal, so a stray entry
    // would fail this check too.
    EXPECT_THAT(journal_.take(), ElementsAre(name, failed(id)));
  }

  // The order of these members matters: they are initialized from top to bottom, and `watch` needs
  // both the journal and the entity. Destruction runs the other way, so the recorder's reference
  // goes before the journal does.
  Journal journal_;
  Kiv::Ptr<E> entity_;
  Kiv::Ptr<Recorder<E>> recorder_ = watch(entity_, journal_);
};

// For a function in which `E` is the class and `attributes` checks an entity of it.
#define FIXED(id, attr, value) attributes.fixed(id, #attr, &E::attr, value)
// The setter's name is the getter's with `Is` appended, so `contact` checks `&E::contact` with
// `&E::contactIs`. The same word, as text, is the name expected from the identifier and in the
// journal.
#define SETTABLE(id, attr, initial, changed) \
  attributes.settable(id, #attr, &E::attr, &E::attr##Is, initial, changed)

TEST(Attributes, OfConfig) {
  using E = Config;
  Attributes<E> attributes("snmp");
  FIXED(262, chassisId, "");
  FIXED(265, sysServices, 14);
  FIXED(267, engineId, "");
  // The factory call is expanded once, so both calls of the setter receive the same object. A
  // second object of the same name would count as another change.
  SETTABLE(258, sysConfig, nullptr, sysConfigFactory("system"));
  SETTABLE(259, serviceEnabled, false, true);
  SETTABLE(260, updateCountersFreq, 1.0, 2.5);
  SETTABLE(261, configuredChassisId, "", "chassis");
  SETTABLE(263, contact, "", "noc");
  SETTABLE(264, location, "", "rack 7");
  SETTABLE(266, configuredEngineId, "", "80001f88");
  SETTABLE(268, notificationsGlobalEnabled, notifDefault, notifDisabled);
}

TEST(Attributes, OfView) {
  using E = View;
  Attributes<E> attributes("all");
  FIXED(258, viewName, "all");
}

TEST(Attributes, OfGroup) {
  using E = Group;
  GroupSpec const key("admins", v3);
  Attributes<E> attributes(key);
  // An entity made from a spec leaves its inherited name empty; the parts of the key have getters
  // of their own.
  FIXED(1, name, "");
  FIXED(258, spec, key);
  FIXED(259, groupName, "admins");
  FIXED(260, protocolVersion, v3);
  SETTABLE(261, context, "", "blue");
  SETTABLE(262, authLevel, levelNoAuth, levelAuth);
  SETTABLE(263, readView, "", "read");
  SETTABLE(264, writeView, "", "write");
  SETTABLE(265, notifyView, "", "notify");
}

// Covers what both kinds of user share. Their own attributes start at 386, so they are checked by
// the callers.
template <class E>
void checkSecuritySettings(Attributes<E>& attributes) {
  FIXED(1, name, "");
  SETTABLE(258, engineId, "", "80001f88");
  SETTABLE(259, authType, authNone, authSha);
  SETTABLE(260, authLocalizedKey, "", "auth");
  SETTABLE(261, privacyType, privacyNone, privacyDes);
  SETTABLE(262, privacyLocalizedKey, "", "privacy");
}

TEST(Attributes, OfUser) {
  using E = User;
  UserSpec const key("alice", v2c);
  Attributes<E> attributes(key);
  checkSecuritySettings(attributes);
  FIXED(386, spec, key);
  FIXED(387, userName, "alice");
  FIXED(388, protocolVersion, v2c);
  SETTABLE(389, group, "", "admins");
}

TEST(Attributes, OfRemoteUser) {
  using E = RemoteUser;
  RemoteUserSpec const key("192.0.2.1", 162, "bob");
  Attributes<E> attributes(key);
  checkSecuritySettings(attributes);
  FIXED(386, spec, key);
  FIXED(387, userName, "bob");
}

TEST(Attributes, OfCommunity) {
  using E = Community;
  Attributes<E> attributes("public");
  FIXED(258, communityString, "public");
  SETTABLE(259, view, "", "all");
  SETTABLE(260, access, ro, rw);
  SETTABLE(261, acl, "", "four");
  SETTABLE(262, acl6, "", "six");
}

TEST(Attributes, OfNotificationSink) {
  using E = NotificationSink;
  // The port differs from 162 so that `port` and `portDefault` cannot pass for one another.
  NotificationSinkSpec const key("192.0.2.1", L3::VrfName("red"), 1162, "alice");
  Attributes<E> attributes(key);
  FIXED(1, name, "");
  FIXED(258, spec, key);
  FIXED(259, hostname, "192.0.2.1");
  FIXED(260, vrf, L3::VrfName("red"));
  FIXED(261, securityName, "alice");
  FIXED(262, port, 1162);
  FIXED(263, portDefault, 162);
  SETTABLE(264, protocolVersion, v1, v3);
  SETTABLE(265, notificationType, trap, inform);
  SETTABLE(266, authLevel, levelNoAuth, AuthLevel{77});  // a number outside the list is stored
}

template <class E>
void checkNotificationSettings(Attributes<E>& attributes) {
  FIXED(1, name, "link");
  FIXED(258, description, "Link state");
  SETTABLE(259, enabledDefault, false, true);
  SETTABLE(260, enabled, notifDefault, notifEnabled);
}

TEST(Attributes, OfNotificationConfig) {
  using E = NotificationConfig;
  Attributes<E> attributes("link", "Link state");
  checkNotificationSettings(attributes);
  SETTABLE(262, strip, "", "link");
}

TEST(Attributes, OfSpecificNotificationConfig) {
  // No alias `E` is needed here, since the macros are used only inside the shared function, where
  // `E` is the template parameter.
  Attributes<SpecificNotificationConfig> attributes("link", "Link state");
  checkNotificationSettings(attributes);
}

TEST(Attributes, OfSysConfig) {
  using E = SysConfig;
  Attributes<E> attributes("system");
  SETTABLE(258, defaultChassisId, "", "chassis");
  SETTABLE(259, defaultEngineId, "", "80001f88");
  SETTABLE(260, description, "", "A switch");
  SETTABLE(261, objectId, "", "1.3.6.1.4.1.32473");
}

TEST(Attributes, OfNetSnmpConfig) {
  using E = NetSnmpConfig;
  Attributes<E> attributes("daemon");
  SETTABLE(258, clientRecvBuf, 0, -1);
  SETTABLE(259, clientSendBuf, 0, 2);
  SETTABLE(260, serverRecvBuf, 0, 3);
  SETTABLE(261, serverSendBuf, 0, 4);
  SETTABLE(262, agentXSocket, "", "tcp:localhost:705");
}

TEST(Attributes, OfTestMib) {
  using E = TestMib;
  Attributes<E> attributes("test");
  // All 32 bits are set, so a value that was narrowed or changed on its way would not compare
  // equal.
  SETTABLE(258, notificationCounter, 0, 0xffffffff);
  SETTABLE(259, notificationComment, "", "hello");
}

TEST(Attributes, OfStatus) {
  using E = Status;
  Attributes<E> attributes("status");
  SETTABLE(258, systemStartTime, 0.0, 1e9);
  SETTABLE(260, initialized, false, true);
  SETTABLE(259, coldStart, true, false);
}

TEST(Attributes, OfCounters) {
  using E = Counters;
  Attributes<E> attributes("counters");
  SETTABLE(258, inPkts, 0, 1ULL << 32);  // only the upper half changes
  // The counters belong to one entity and each must still be 0 when its turn comes. Two counters
  // that shared storage would therefore fail at the later one's initial value.
  SETTABLE(259, inVersionErrs, 0, 2);
  SETTABLE(260, inBadCommunityNames, 0, 3);
  SETTABLE(261, inBadCommunityUses, 0, 4);
  SETTABLE(262, inParseErrs, 0, 5);
  SETTABLE(263, inRequestVars, 0, 6);
  SETTABLE(264, inSetVars, 0, 7);
  SETTABLE(265, inGetPdus, 0, 8);
  SETTABLE(266, inGetNextPdus, 0, 9);
  SETTABLE(267, inSetPdus, 0, 10);
  SETTABLE(268, outPkts, 0, 11);
  SETTABLE(269, outTooBigErrs, 0, 12);
  SETTABLE(270, outNoSuchNameErrs, 0, 13);
  SETTABLE(271, outBadValueErrs, 0, 14);
  SETTABLE(272, outGeneralErrs, 0, 15);
  SETTABLE(273, outGetResponsePdus, 0, 16);
  SETTABLE(274, outTrapPdus, 0, 17);
}

TEST(AttributeNames, AnIdentifierThatTheClassLacksGoesToItsBase) {
  auto const config = configFactory("snmp");
  EXPECT_EQ(config->attributeString(280), "notificationStatus");
  EXPECT_EQ(config->attributeString(6), "isNondestructing");
  // These lie just outside what the class knows: -270 is a valid identifier with its sign changed,
  // 257 comes right before the first of the class, 281 right after 280, and 386 belongs to the
  // users. An unknown identifier gives an empty string, not an error.
  for (Kiv::AttributeId const id : {-270, 257, 281, 386}) {
    EXPECT_EQ(config->attributeString(id), "") << id;
  }
  EXPECT_EQ(config->remoteUserIs({})->attributeString(388), "");  // only a local user has it
}

TEST(Setters, CompareStringsByContentNumbersByValueAndReferencesByIdentity) {
  Journal journal;
  auto const config = configFactory("snmp");
  config->contactIs("noc");
  config->updateCountersFreqIs(0.0);
  config->sysConfigIs(sysConfigFactory("system"));
  auto const recorder = watch(config, journal);

  // An equal string put together at run time, a zero of the other sign, which compares equal to
  // 0.0, and the very object already held: none of them is a change.
  config->contactIs(Kiv::String8("n") + "oc");
  config->updateCountersFreqIs(-0.0);
  config->sysConfigIs(config->sysConfig());
  EXPECT_THAT(journal.take(), IsEmpty());

  // The new object has the same name but another identity, so it is announced. NaN is unequal even
  // to itself, so storing it twice is announced twice.
  config->sysConfigIs(sysConfigFactory("system"));
  config->updateCountersFreqIs(std::numeric_limits<double>::quiet_NaN());
  config->updateCountersFreqIs(std::numeric_limits<double>::quiet_NaN());
  EXPECT_THAT(journal.take(), ElementsAre("sysConfig", "updateCountersFreq", "updateCountersFreq"));
}

TEST(DerivedAttributes, AConfiguredIdentifierWinsOverTheSystemDefault) {
  Journal journal;
  auto const system = sysConfigFactory("system");
  auto const config = configFactory("snmp");
  config->sysConfigIs(system);
  auto const recorder = watch(config, journal);
  auto const identifiers = [&] { return config->chassisId() + ", " + config->engineId(); };

  // The configuration reads the defaults through its `sysConfig` whenever it is asked. A change to
  // them shows in its getters at once, but its own reactors hear nothing.
  system->defaultChassisIdIs("default chassis");
  system->defaultEngineIdIs("default engine");
  EXPECT_EQ(identifiers(), "default chassis, default engine");
  EXPECT_THAT(journal.take(), IsEmpty());

  config->configuredChassisIdIs("chassis");
  EXPECT_EQ(identifiers(), "chassis, default engine");
  config->configuredEngineIdIs("engine");
  // An empty configured value means that none is set, so the default shows again.
  config->configuredChassisIdIs("");
  EXPECT_EQ(identifiers(), "default chassis, engine");
  // Without a system configuration there is no default to fall back on: the chassis identifier
  // becomes empty, while the configured engine identifier stays.
  config->sysConfigIs(nullptr);
  EXPECT_EQ(identifiers(), ", engine");
}

}  // namespace
}  // namespace Snmp::Testing
