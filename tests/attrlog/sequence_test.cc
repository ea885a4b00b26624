// Exactly what a writer sends.

#include <gtest/gtest.h>

#include "tests/attrlog/sender.h"
#include "tests/support/sample.h"

namespace {

using Kiv::make;
using Support::keysOf;
using Support::Lines;
using Support::longString;
using Support::Sender;

TEST(Sequence, AFirstTransmissionNamesEveryEntityBeforeItsAttributes) {
  auto const config = Snmp::configFactory("snmp");
  config->sysConfigIs(Snmp::sysConfigFactory("system"));
  config->contactIs("noc");
  config->userIs({"alice", Snmp::v3})->groupIs("admins");
  config->vrfIs(L3::VrfName("red"), true);
  Sender sender;

  sender.log().publish(*config);
  EXPECT_EQ(sender.written(), Lines{"root Snmp::Config('snmp') is #3"});
  // The flow-outs have plenty of room, so the config sends all its own attributes before the
  // entities it leads to send theirs. The system config is a reference and no collection member,
  // so it is announced as a root just before `#3 sysConfig = #7`, while alice gets #11 inside the
  // user collection. Empty collections still send their open and close.
  EXPECT_EQ(sender.drained(), (Lines{
                                  "#3 isNondestructing = False",
                                  "root Snmp::SysConfig('system') is #7",
                                  "#3 sysConfig = #7",
                                  "#3 serviceEnabled = False",
                                  "#3 updateCountersFreq = 1",
                                  "#3 configuredChassisId = ''",
                                  "#3 contact = 'noc'",
                                  "#3 location = ''",
                                  "#3 configuredEngineId = ''",
                                  "#3 notificationsGlobalEnabled = 'notifDefault'",
                                  "#3 notificationSourceIntf open",
                                  "#3 notificationSourceIntf close",
                                  "#3 view open",
                                  "#3 view close",
                                  "#3 user open",
                                  "#3 user('alice', 'v3') is #11",
                                  "#3 user close",
                                  "#3 remoteUser open",
                                  "#3 remoteUser close",
                                  "#3 group open",
                                  "#3 group close",
                                  "#3 community open",
                                  "#3 community close",
                                  "#3 notificationSink open",
                                  "#3 notificationSink close",
                                  "#3 notificationConfig open",
                                  "#3 notificationConfig close",
                                  "#3 remoteEngineId open",
                                  "#3 remoteEngineId close",
                                  "#3 extension open",
                                  "#3 extension close",
                                  "#3 vrf open",
                                  "#3 vrf('red') = True",
                                  "#3 vrf close",
                                  "#7 isNondestructing = False",
                                  "#7 defaultChassisId = ''",
                                  "#7 defaultEngineId = ''",
                                  "#7 description = ''",
                                  "#7 objectId = ''",
                                  "#11 isNondestructing = False",
                                  "#11 engineId = ''",
                                  "#11 authType = 'authNone'",
                                  "#11 authLocalizedKey = ''",
                                  "#11 privacyType = 'privacyNone'",
                                  "#11 privacyLocalizedKey = ''",
                                  "#11 group = 'admins'",
                              }));
  EXPECT_FALSE(sender.log().hasFlowOut());
}

TEST(Sequence, ACommunityIsAnnouncedAtOnceAndThenFlowsOutWhole) {
  auto const config = Snmp::configFactory("snmp");
  Sender sender;
  sender.settled(config);

  // Until a member's own transmission has run, its setters write nothing, since that transmission
  // reads the attributes as they then stand. `viewIs` thus shows up only as `#7 view = 'system'`.
  // Afterwards the setters write at once.
  auto const community = config->communityIs("public");
  community->viewIs("system");
  EXPECT_EQ(sender.written(), Lines{"#3 community('public') is #7"});
  EXPECT_EQ(sender.drained(), (Lines{"#7 isNondestructing = False", "#7 view = 'system'",
                                     "#7 access = 'ro'", "#7 acl = ''", "#7 acl6 = ''"}));

  community->accessIs(Snmp::rw);
  community->viewIs("");
  // Notifying without a change repeats the member under the id it has, #7. The community made
  // after the deletion is a new entity, so it gets #11 and does not take over the old id.
  config->communityNotify("public");
  config->communityDel("public");
  config->communityIs("public");
  EXPECT_EQ(sender.written(),
            (Lines{"#7 access = 'rw'", "#7 view = ''", "#3 community('public') is #7",
                   "#3 community('public') deleted", "#3 community('public') is #11"}));
}

TEST(Sequence, ADeletionCarriesTheKeyAlone) {
  auto const config = Support::sampleConfig();
  Sender sender;
  sender.settled(config);

  config->view("system")->subtreeDel("1.3.6.1.2.1.1");
  // Walks the collections through the schema, so the deletions come in the order of a first
  // transmission. `if constexpr` keeps `delAll` from being compiled for attributes of other
  // shapes.
  forEach(Snmp::Schema<Snmp::Config>::attributes(), [&]<class Attr>(Attr) {
    if constexpr (Attr::shape == Snmp::Shape::collection) {
      Attr::delAll(*config);
    }
  });
  config->sysConfigIs(nullptr);
  EXPECT_EQ(sender.written(),
            (Lines{
                "#11 subtree('1.3.6.1.2.1.1') deleted",
                "#3 notificationSourceIntf('management') deleted",
                "#3 view('system') deleted",
                "#3 user('alice', 'v3') deleted",
                "#3 remoteUser('192.0.2.1', 162, 'bob') deleted",
                "#3 group('admins', 'v3') deleted",
                "#3 community('s3cret-community') deleted",
                "#3 notificationSink('192.0.2.1', 'management', 162, 's3cret-sink') deleted",
                "#3 notificationConfig('link') deleted",
                "#3 remoteEngineId('192.0.2.1', 162) deleted",
                "#3 extension('1.3.6.1.4.1.32473') deleted",
                "#3 vrf('management') deleted",
                "#3 sysConfig = #0",
            }));
  EXPECT_EQ(sender.log().reactorCount(), 2U) << "the members' adapters go with the members";
}

TEST(Sequence, ARootIsAnnouncedWithItsClassesAndConstructorArguments) {
  std::pair<Kiv::Ptr<Kiv::Entity>, std::string> const cases[] = {
      {Snmp::countersFactory(""), "Snmp::Counters('')"},
      {make<Snmp::UserBase>(), "Snmp::UserBase()"},
      {make<Snmp::User>(Snmp::UserSpec("alice", Snmp::v3)),
       "Snmp::User : Snmp::UserBase('alice', 'v3')"},
      {make<Snmp::NotificationConfig>("link", ""), "Snmp::NotificationConfig('link', '')"},
  };
  for (auto const& [root, announcement] : cases) {
    // A new sender for each case restarts the ids, so each root is #3. The second `publish` must
    // write nothing, which is why a single line is expected.
    Sender sender;
    sender.log().publish(*root);
    sender.log().publish(*root);
    EXPECT_EQ(sender.written(), Lines{"root " + announcement + " is #3"});
  }
}

TEST(Sequence, ASetterWritesOneChunkAndTheFlowOutTheRest) {
  auto const config = Snmp::configFactory("snmp");
  Sender sender;
  sender.settled(config);

  // A chunk holds 32734 characters, so 70000 make two full chunks and a last one of 4532. The
  // setter sends 0..32734, and the flow-outs go on from 32734 and 65468.
  config->contactIs(longString('a'));
  EXPECT_EQ(sender.written(), Lines{"#3 contact 0..32734 of 70000 = 'a...'"});
  EXPECT_EQ(sender.drained(), (Lines{"#3 contact 32734..65468 of 70000 = 'a...'",
                                     "#3 contact 65468..70000 of 70000 = 'a...'"}));

  config->contactIs(std::string(32734, 'b'));
  EXPECT_EQ(sender.drained(), Lines{"#3 contact = 'b...'"}) << "no empty chunk follows a full one";
}

TEST(Sequence, AStringThatChangesInMidFlightIsAbortedAndSentAgain) {
  auto const config = Snmp::configFactory("snmp");
  Sender sender;
  sender.settled(config);

  config->contactIs(longString('a'));
  // The first chunk of the a's is out by now, so the receiver has to be told to drop it. The b's
  // are replaced before a flow-out can run and leave no trace, so one abort is enough for two
  // changes.
  config->contactIs(longString('b'));
  config->contactIs("c");
  EXPECT_EQ(sender.drained(), (Lines{"#3 contact 0..32734 of 70000 = 'a...'", "#3 contact abort",
                                     "#3 contact = 'c'"}));
}

TEST(Sequence, APausedTransmissionGoesOnFromItsBookmarkAndChangedKeysFollowIt) {
  auto const view = make<Snmp::View>("all");
  for (char const* root : {"1", "2", "3", "4", "5"}) {
    view->subtreeIs({root, Snmp::included});
  }
  auto const key = keysOf(view->subtreeMap());
  auto const set = [&](std::size_t i, std::string const& type) {
    return "#3 subtree = ('" + key[i] + "', '" + type + "')";
  };
  Sender sender;
  sender.log().publish(*view);
  sender.written();

  // Each tight step leaves room for about one message, so the transmission halts and remembers the
  // next key. After three steps keys 0 and 1 are out, and the bookmark stands at key 2.
  EXPECT_EQ(sender.afterTightStep(), Lines{"#3 isNondestructing = False"});
  EXPECT_EQ(sender.afterTightStep(), (Lines{"#3 subtree open", set(0, "included")}));
  EXPECT_EQ(sender.afterTightStep(), Lines{set(1, "included")});

  // Neither change may be written while the collection is still being sent. Key 3 has yet to be
  // reached, so its new value goes out in its turn, with no further message later. Key 2 is gone
  // when the transmission resumes and is passed over, but its deletion still follows the close,
  // although the receiver was not sent that key.
  view->subtreeDel(key[2]);                   // where the bookmark stands
  view->subtreeIs({key[3], Snmp::excluded});  // ahead of it
  EXPECT_EQ(sender.written(), Lines{});
  EXPECT_EQ(sender.afterTightStep(), Lines{set(3, "excluded")});
  EXPECT_EQ(sender.afterTightStep(), (Lines{set(4, "included"), "#3 subtree close"}));
  EXPECT_EQ(sender.afterTightStep(), Lines{"#3 subtree('" + key[2] + "') deleted"});
  EXPECT_FALSE(sender.log().hasFlowOut());
}

TEST(Sequence, AnOwnerAndItsMembersTakeTurns) {
  auto const link = make<Snmp::NotificationConfig>("link", "Link state");
  link->notificationIs("up", "");
  link->notificationIs("down", "");
  auto const key = keysOf(link->notificationMap());
  Sender sender;
  sender.log().publish(*link);
  sender.written();

  std::vector<Lines> steps;
  while (sender.log().hasRunnableFlowOut()) {
    steps.push_back(sender.afterTightStep());
  }
  // The order is that of a queue in which an entity with more to send goes back to the end. In the
  // fourth step #3 announces #7 and lines up behind it, so #7 is next. In the sixth it announces
  // #11, which leaves #7, #11 and #3 waiting in that order. They take turns until `strip` finishes
  // #3; then #7 has one attribute left and #11 two.
  EXPECT_EQ(steps, (std::vector<Lines>{
                       {"#3 isNondestructing = False"},
                       {"#3 enabledDefault = False"},
                       {"#3 enabled = 'notifDefault'"},
                       {"#3 notification open", "#3 notification('" + key[0] + "', '') is #7"},
                       {"#7 isNondestructing = False"},
                       {"#3 notification('" + key[1] + "', '') is #11", "#3 notification close"},
                       {"#7 enabledDefault = False"},
                       {"#11 isNondestructing = False"},
                       {"#3 strip = ''"},
                       {"#7 enabled = 'notifDefault'"},
                       {"#11 enabledDefault = False"},
                       {"#11 enabled = 'notifDefault'"},
                   }));
}

// The cast matters where `char` is signed: a byte of 0xfe would otherwise be widened to a negative
// `int` and print as fffffffe instead of fe.
std::string hex(std::string_view bytes) {
  std::string digits;
  for (char const byte : bytes) {
    digits += Kiv::format("%02x", static_cast<unsigned char>(byte)).view();
  }
  return digits;
}

// Peers of other versions and word sizes read these bytes. To change one, change the version.
TEST(WireFormat, IsTheseBytes) {
  // The connecting end numbers its entities 5, 9, 13 and so on, where the accepting end in the
  // tests above has 3, 7 and 11.
  auto const log = make<Sender::Log>(Kiv::NboAttrLog::Options{
      .end = Kiv::NboAttrLog::End::connecting, .access = Sender::Access::source()});
  auto const take = [&] {
    std::string digits = hex(log->out()->unsent());
    log->out()->markSent(digits.size() / 2);
    return digits;
  };
  auto const bytes = [](std::string digits) {
    std::erase(digits, ' ');
    return digits;
  };
  auto const config = Snmp::configFactory("c");
  auto const counters = Snmp::countersFactory("");
  auto const daemon = Snmp::netSnmpConfigFactory("");
  EXPECT_EQ(take(), bytes("4f52564c 01 01"));

  // clang-format off
  //                       length   entity           attribute flag size    code     trailer
  log->publish(*config);
  // The length leaves out its own four bytes. Here 0x42 is 66: 22 for the fields from the entity
  // to the trailer, then 21, 10 and 13 for the three tagged parts, the last of which holds the new
  // id, 5.
  EXPECT_EQ(take(), bytes("00000042 0000000000000001 00000088 01 00000000 00000000 00"
                          "01 00000010 0000000c 536e6d703a3a436f6e666967"
                          "03 00000005 00000001 63"
                          "04 00000008 0000000000000005"));
  log->publish(*counters);
  log->publish(*daemon);
  log->runFlowOuts();
  take();

  config->serviceEnabledIs(true);
  // Flag 00 goes with a value whose width stands in the size field, 1 here and 4 and 8 in the next
  // two messages. The messages with flag 01 leave that field at zero.
  EXPECT_EQ(take(), bytes("00000017 0000000000000005 00000103 00 00000001 00000000 00 01"));
  daemon->clientRecvBufIs(-2);
  EXPECT_EQ(take(), bytes("0000001a 000000000000000d 00000102 00 00000004 00000000 00 fffffffe"));
  counters->inPktsIs(0x0102030405060708);
  EXPECT_EQ(take(), bytes("0000001e 0000000000000009 00000102 00 00000008 00000000 00"
                          "0102030405060708"));
  config->updateCountersFreqIs(2.5);
  // 2.5 is 1.25 times 2, so the IEEE 754 double has the exponent field 0x400 and a fraction of 0x4
  // followed by zeros.
  EXPECT_EQ(take(), bytes("0000001e 0000000000000005 00000104 01 00000000 00000000 00"
                          "4004000000000000"));
  config->notificationsGlobalEnabledIs(static_cast<Snmp::NotificationEnabled>(7));
  EXPECT_EQ(take(), bytes("0000001a 0000000000000005 0000010c 01 00000000 00000000 00 00000007"));
  config->contactIs("noc");
  EXPECT_EQ(take(), bytes("00000021 0000000000000005 00000107 01 00000000 00000000 00"
                          "00000003 00000000 6e6f63"));
  config->vrfIs(L3::VrfName("v"), true);
  EXPECT_EQ(take(), bytes("0000001c 0000000000000005 00000117 01 00000000 00000000 00"
                          "00000001 76 01"));
  config->remoteUserIs({"h", 162, "u"});
  EXPECT_EQ(take(), bytes("0000002a 0000000000000005 00000110 01 00000000 00000097 00"
                          "00000001 68 00a2 00000001 75 0000000000000011"));
  config->vrfDelAll();
  // A deletion is marked by the negated attribute number: 0xfffffee9 is -0x117, and 0x117 is the
  // number under which the entry was set. No value follows the key.
  EXPECT_EQ(take(), bytes("0000001b 0000000000000005 fffffee9 01 00000000 00000000 00"
                          "00000001 76"));
  auto const system = Snmp::sysConfigFactory("");
  // Publishing first gets the announcement out of the way, so that setting the reference writes
  // the id 0x15 alone.
  log->publish(*system);
  take();
  config->sysConfigIs(system);
  EXPECT_EQ(take(), bytes("0000001e 0000000000000005 00000102 01 00000000 00000000 00"
                          "0000000000000015"));
  // 270 is 0x10e, the attribute number expected in the message.
  config->kivNboAttrLogSa(log->out())
      ->sendTransactionMarker(270, Kiv::StreamAdapter::AttrTransactionType::close, 0);
  EXPECT_EQ(take(), bytes("0000001b 0000000000000005 0000010e 01 00000000 00000098 00"
                          "02 00000000"));
  // clang-format on
}

}  // namespace
