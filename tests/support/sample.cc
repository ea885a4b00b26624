/*
 * Builds one configuration tree by hand, with access control and notifications filled in by a
 * helper each. Its parts refer to one another by name, so a renamed view or group must be renamed
 * wherever it is used.
 */
#include "tests/support/sample.h"

namespace Support {
namespace {

void addAccessControl(Snmp::Config& config) {
  auto const view = config.viewIs("system");
  view->subtreeIs({"1.3.6.1.2.1.1", Snmp::included});
  // Lies within the subtree above, so the view has both an included and an excluded part.
  view->subtreeIs({"1.3.6.1.2.1.1.9", Snmp::excluded});

  auto const community = config.communityIs("s3cret-community");
  community->viewIs("system");
  community->accessIs(Snmp::rw);
  // Only the name of a list is given; no such list is made here.
  community->aclIs("managers");

  auto const group = config.groupIs({"admins", Snmp::v3});
  group->authLevelIs(Snmp::levelAuthAndPriv);
  group->readViewIs("system");

  auto const user = config.userIs({"alice", Snmp::v3});
  // Ties the user to the group above, and through it to the view that the group reads.
  user->groupIs("admins");
  user->authTypeIs(Snmp::authSha);
  user->authLocalizedKeyIs("s3cret-auth");
  user->privacyTypeIs(Snmp::privacyAes);
  user->privacyLocalizedKeyIs("s3cret-privacy");
}

void addNotifications(Snmp::Config& config) {
  L3::VrfName const management("management");
  config.vrfIs(management, true);
  config.notificationSourceIntfIs(management, Trelm::IntfId("Management1"));
  config.notificationSinkIs({"192.0.2.1", management, 162, "s3cret-sink"})
      ->notificationTypeIs(Snmp::inform);

  config.remoteUserIs({"192.0.2.1", 162, "bob"})->engineIdIs("80001f88");
  // Built as a value and completed before it is handed over, unlike members such as the remote
  // user, which are changed in place through the pointer returned.
  Snmp::RemoteEngineId engine({"192.0.2.1", 162});
  engine.engineIdIs("80001f88");
  config.remoteEngineIdIs(engine);

  auto const link = config.notificationConfigIs("link", "Link state");
  link->enabledIs(Snmp::notifEnabled);
  // Disabled within an enabled group, so the two settings differ and cannot be mistaken for each
  // other.
  link->notificationIs("linkUp", "A link came up")->enabledIs(Snmp::notifDisabled);
}

}  // namespace

Kiv::Ptr<Snmp::Config> sampleConfig() {
  // Made on its own and then attached, as the configuration refers to it rather than creating it.
  auto const system = Snmp::sysConfigFactory("system");
  system->defaultChassisIdIs("chassis-1");
  system->descriptionIs("A switch");

  auto config = Snmp::configFactory("snmp");
  config->sysConfigIs(system);
  config->serviceEnabledIs(true);
  config->updateCountersFreqIs(2.5);
  config->contactIs("noc@example.net");
  addAccessControl(*config);
  addNotifications(*config);

  Snmp::Extension extension("1.3.6.1.4.1.32473");
  extension.handlerIs("sensors");
  config->extensionIs(extension);
  return config;
}

}  // namespace Support
