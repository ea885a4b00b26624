// A writer under back-pressure: what it defers, and how it catches up.

#include <gmock/gmock.h>

#include <functional>

#include "tests/attrlog/sender.h"
#include "tests/support/sample.h"

namespace {

using Kiv::make;
using Kiv::NboAttrLog::FlowOut;
using Support::keysOf;
using Support::Lines;
using Support::longString;
using Support::Sender;
using testing::Contains;
using testing::HasSubstr;
using Flag = Kiv::ReactorFlags::Flag;

// Starts each test with an empty configuration whose adapter has settled on the log, so the lines
// a test reads come from its own changes. The adapter's initializer uses the other two members, so
// they must stay declared before it.
class FlowingOut : public testing::Test {
 protected:
  Kiv::Ptr<Snmp::Config> const config = Snmp::configFactory("snmp");
  Sender sender;
  Kiv::Ptr<Snmp::Config::KivNboAttrLogSa> const adapter = sender.settled(config);
};

// Pins the exact threshold of each setter. With the room needed it writes at once and the adapter
// keeps noFlowOut; with one byte less it writes nothing, clears the flag and leaves the value to
// the flow-out. Draining sets the flag again, which lets the next case start from the same state.
TEST_F(FlowingOut, ASetterWritesIfThereIsRoomAndOtherwiseDefers) {
  struct Case {
    std::function<void(bool)> change;
    Kiv::U32 roomNeeded;
    std::string deferred;
  };
  Case const cases[] = {
      {[&](bool on) { config->serviceEnabledIs(on); }, 32768, "#3 serviceEnabled = False"},
      {[&](bool on) { config->vrfIs({}, on); }, 32768, "#3 vrf('') = False"},
      {[&](bool on) { config->contactIs(on ? "noc" : ""); }, 49152, "#3 contact = ''"},
  };
  for (auto const& [change, roomNeeded, deferred] : cases) {
    SCOPED_TRACE(deferred);
    sender.roomIs(roomNeeded);
    change(true);
    EXPECT_EQ(sender.written().size(), 1U);
    EXPECT_TRUE(adapter->has(Flag::noFlowOut));

    sender.roomIs(roomNeeded - 1);
    change(false);
    EXPECT_EQ(sender.written(), Lines{});
    EXPECT_FALSE(adapter->has(Flag::noFlowOut));
    EXPECT_EQ(sender.drained(), Lines{deferred});
    EXPECT_TRUE(adapter->has(Flag::noFlowOut));
  }
}

// Deferred changes are kept as marks, not as messages: 2001 rounds of setters end in one line for
// each attribute, with its last value. The view made and deleted in each round leaves only its
// deletion.
TEST_F(FlowingOut, AStalledReaderCostsOneMessageForEachThingTouched) {
  auto const community = config->communityIs("public");
  sender.drained();

  sender.roomIs(0);
  // The bound is inclusive, so the last round has i = 2000, which is even, and vrf ends as True.
  for (int i = 0; i <= 2000; ++i) {
    std::string const value = std::to_string(i);
    config->updateCountersFreqIs(i);
    config->locationIs(value);
    config->vrfIs({}, i % 2 == 0);
    community->aclIs(value);
    config->viewIs("fleeting")->subtreeIs({value, Snmp::included});
    config->viewDel("fleeting");
  }
  // With no room the buffer is already at its limit, and the rounds must not have pushed it
  // further.
  EXPECT_EQ(sender.out()->unsent().size(), Sender::Out::roomLimit);
  // The adapters of the configuration and of the community; the deleted views leave none behind.
  EXPECT_EQ(sender.log().reactorCount(), 2U);
  EXPECT_EQ(sender.drained(), (Lines{"#3 updateCountersFreq = 2000", "#3 location = '2000'",
                                     "#3 view('fleeting') deleted", "#3 vrf('') = True",
                                     "#7 acl abort", "#7 acl = '2000'"}));
}

TEST_F(FlowingOut, TheBufferStaysWithinItsLimitWhileMuchIsDue) {
  config->contactIs(std::string(1 << 20, 'a'));
  for (int i = 0; i < 3000; ++i) {
    config->communityIs(std::to_string(i));
  }
  std::size_t frames = 0;
  // The size is checked after each run and before written() takes the frames, when the buffer is
  // at its fullest.
  while (sender.log().hasRunnableFlowOut()) {
    sender.log().runFlowOuts();
    ASSERT_LE(sender.out()->unsent().size(), Sender::Out::roomLimit);
    frames += sender.written().size();
  }
  // The contact has 1048576 characters and goes in parts of 32734: 32 full parts and one of 1088
  // make 33 frames. Each community adds six. Nothing is read before the loop, so frames that the
  // setters wrote themselves are counted too.
  EXPECT_EQ(frames, 33 + 3000 * 6U);
}

// The flow-out starts at vrf, which was marked first, and must wrap round to reach serviceEnabled
// instead of stopping at the last attribute.
TEST_F(FlowingOut, ItGoesRoundAgainForWhatWasMarkedBehindIt) {
  sender.roomIs(0);
  config->vrfIs({}, true);
  config->serviceEnabledIs(true);
  EXPECT_EQ(sender.drained(), (Lines{"#3 vrf('') = True", "#3 serviceEnabled = True"}));
}

// The setter writes characters 0 to 32734 of 70000 and parks the rest. The remaining parts, 32734
// and then 4532 long, must follow without another attribute between them, although attributes on
// both sides of contact are due.
TEST_F(FlowingOut, AParkedStringIsFinishedBeforeAnyOtherAttribute) {
  config->contactIs(longString('a'));
  config->configuredChassisIdIs("before");
  config->locationIs("behind");
  sender.written();

  // This is room for one part only, so the string is still unfinished after the step, and the
  // answer remains contact's own number, 263, not the 264 asked for.
  sender.roomIs(Sender::Out::maxMessageSize());
  EXPECT_EQ(adapter->handleAttrFlowOut(264), 263) << "whichever attribute it is asked for";
  EXPECT_EQ(sender.drained(),
            (Lines{"#3 contact 32734..65468 of 70000 = 'a...'",
                   "#3 contact 65468..70000 of 70000 = 'a...'", "#3 location = 'behind'",
                   "#3 configuredChassisId = 'before'"}));
}

// A muted adapter writes nothing, yet the step must still answer 263 and keep the offset. Once
// unmuted, the string goes on at 32734, with no part lost or repeated.
TEST_F(FlowingOut, AParkedStringThatIsHeldBackKeepsItsPosition) {
  config->contactIs(longString('a'));
  config->locationIs("behind");
  sender.written();

  adapter->kiv_bitSet().flagIs(Flag::muted, true);
  EXPECT_EQ(adapter->handleAttrFlowOut(263), 263) << "although there is room";
  adapter->kiv_bitSet().flagIs(Flag::muted, false);
  EXPECT_EQ(sender.drained(),
            (Lines{"#3 contact 32734..65468 of 70000 = 'a...'",
                   "#3 contact 65468..70000 of 70000 = 'a...'", "#3 location = 'behind'"}));
}

/// A view with two subtrees, whose full transmission has paused between them.
class PausedTransmission : public testing::Test {
 protected:
  // The expected lines are built in the map's own iteration order, as the transmission need not
  // follow the order of insertion. The two tight steps get the opening marker and member[0] out,
  // which leaves member[1] and the closing marker due.
  PausedTransmission() {
    view->subtreeIs({"1", Snmp::included});
    view->subtreeIs({"2", Snmp::included});
    for (std::string const& key : keysOf(view->subtreeMap())) {
      member.push_back("#3 subtree = ('" + key + "', 'included')");
    }
    sender.log().publish(*view);
    sender.afterTightStep();
    sender.afterTightStep();
    adapter = sender.adapterOf(view);
  }

  Kiv::Ptr<Snmp::View> const view = make<Snmp::View>("all");
  Sender sender;
  Kiv::Ptr<Snmp::View::KivNboAttrLogSa> adapter;
  Lines member;
};

// Attribute 0 is asked for and isNondestructing is newly marked, but the open collection is
// completed first, so no other attribute falls between its markers.
TEST_F(PausedTransmission, IsFinishedBeforeAnyOtherAttribute) {
  adapter->onIsNondestructing();
  EXPECT_EQ(adapter->handleAttrFlowOut(0), 0);
  EXPECT_EQ(sender.drained(),
            (Lines{member[1], "#3 subtree close", "#3 isNondestructing = False"}));
}

// Dropping the bookmark loses the position but not the fact that the collection is due, so it is
// sent from its opening marker again and member[0] goes out a second time.
TEST_F(PausedTransmission, StartsAgainOnceItsBookmarkIsDropped) {
  adapter->freeResyncState(adapter->flowOut());
  EXPECT_EQ(sender.drained(), (Lines{"#3 subtree open", member[0], member[1], "#3 subtree close"}));
}

// The pass under way runs to its close, and a whole new one follows. Two requests made before it
// starts merge into that single pass.
TEST_F(PausedTransmission, IsNotDisturbedByARequestForEverything) {
  EXPECT_TRUE(adapter->kivInstantiateSerialize());
  EXPECT_TRUE(adapter->kivInstantiateSerialize());
  EXPECT_EQ(sender.written(), Lines{});
  EXPECT_EQ(sender.drained(), (Lines{member[1], "#3 subtree close", "#3 isNondestructing = False",
                                     "#3 subtree open", member[0], member[1], "#3 subtree close"}));
}

TEST(FlowOutRecord, InstantiatingUnderBackPressureSendsEveryCollectionOnce) {
  auto const config = Support::sampleConfig();
  config->sysConfigIs(nullptr);
  Sender sender;
  sender.log().publish(*config);
  // Drops what publishing wrote at once, so that the reference holds just what the flow-out sends.
  sender.written();
  Lines const whole = sender.drained();

  sender.roomIs(0);
  EXPECT_TRUE(sender.adapterOf(config)->kivInstantiateSerialize());
  EXPECT_TRUE(sender.adapterOf(config)->kivInstantiateSerialize());
  Lines again = sender.written();
  EXPECT_EQ(again, Lines{});
  while (sender.log().hasRunnableFlowOut()) {
    std::ranges::move(sender.afterTightStep(), std::back_inserter(again));
  }
  // Order is left open, but the number of times each line occurs is not: a collection sent twice
  // for the two requests would fail here.
  EXPECT_THAT(again, testing::UnorderedElementsAreArray(whole));
}

// A record made with a start covers the attributes from that number upwards: 260 takes in three,
// 262 only strip, and 263 lies past the last. Draining releases the record even where nothing was
// due.
TEST(FlowOutRecord, EverythingFromItsStartIsDue) {
  std::pair<Kiv::AttributeId, Lines> const cases[] = {
      {260,
       {"#3 enabled = 'notifDefault'", "#3 notification open", "#3 notification close",
        "#3 strip = ''"}},
      {262, {"#3 strip = ''"}},
      {263, {}},
      {FlowOut::nothingDue, {}},
      {-1, {}},
  };
  Sender sender;
  auto const adapter = sender.settled(make<Snmp::NotificationConfig>("link", ""));
  for (auto const& [start, lines] : cases) {
    EXPECT_EQ(sender.log().createFlowOut(*adapter, {}, start).hasDirtyAttributes(), !lines.empty());
    EXPECT_EQ(sender.drained(), lines) << start;
    EXPECT_FALSE(adapter->flowOut());
  }
}

// The answer is the number to ask for next, and 0 means to begin again from the front. Asked for
// 262, the step writes authLevel and answers 263; asked for 265, the last, it answers 0. In the
// final case only 265 is due, so asking for 261 skips ahead to it.
TEST(FlowOutRecord, AStepAnswersWhereToGoOn) {
  struct Case {
    Kiv::AttributeId start;
    Kiv::AttributeId asked;
    Kiv::AttributeId answer;
    Lines lines;
  };
  Case const cases[] = {
      {0, 0, 261, {"#3 isNondestructing = False"}},
      {0, 262, 263, {"#3 authLevel = 'levelNoAuth'"}},
      {0, 263, 264, {"#3 readView = ''"}},
      {0, 265, 0, {"#3 notifyView = ''"}},
      {0, 258, 0, {}},
      {0, 400, 0, {}},
      {265, 261, 0, {"#3 notifyView = ''"}},
  };
  for (auto const& [start, asked, answer, lines] : cases) {
    Sender sender;
    auto const adapter = sender.settled(make<Snmp::Group>(Snmp::GroupSpec("g", Snmp::v3)));
    sender.log().createFlowOut(*adapter, {}, start);
    sender.roomIs(Sender::Out::maxMessageSize());
    EXPECT_EQ(adapter->handleAttrFlowOut(asked), answer) << asked;
    EXPECT_EQ(sender.written(), lines) << asked;
    EXPECT_FALSE(adapter->has(Flag::inFlowOutStep));
  }
}

// With skipsFullPass the collection gets neither an opening marker nor its existing members, only
// the close. A member added while that close is still due follows it as an ordinary change.
TEST_F(FlowingOut, ASkippedTransmissionIsOnlyClosed) {
  config->vrfIs({}, true);
  sender.written();
  sender.log().createFlowOut(*adapter, {}, 279).kivDataBitsIs(FlowOut::skipsFullPass);
  config->vrfIs(L3::VrfName("red"), true);
  EXPECT_EQ(sender.drained(), (Lines{"#3 vrf close", "#3 vrf('red') = True"}));
}

/// Raises `Failure` the first few times that it is asked for its identifier.
template <class Failure>
struct Reluctant : Snmp::SysConfig {
  // The count drops on every call, even below zero, so a test can also read from it how often the
  // identifier was asked for.
  explicit Reluctant(int failures) : SysConfig("system"), failuresLeft(failures) {}

  Kiv::EntityId entityId(Kiv::Ptr<Sender::Out const> const& out) const override {
    if (failuresLeft-- > 0) {
      throw Failure("not yet");
    }
    return SysConfig::entityId(out);
  }

  mutable int failuresLeft;
};

// Three failures are overcome within the setter, as the line is there without any flow-out. A
// thousand exceed its retries, and the log closes with the exception's own text.
TEST_F(FlowingOut, ADisplacedMessageIsWrittenAgainButNotForEver) {
  config->sysConfigIs(make<Reluctant<Kiv::AttrLogRecordException>>(3));
  EXPECT_EQ(sender.written(), (Lines{"root Snmp::SysConfig('system') is #7", "#3 sysConfig = #7"}));

  config->sysConfigIs(make<Reluctant<Kiv::AttrLogRecordException>>(1000));
  EXPECT_FALSE(sender.log().isOpen());
  EXPECT_EQ(sender.log().lastError(), "not yet");
}

// An unavailable identifier leaves the log open and the change due. Draining must end after one
// vain step, not repeat it: 1000 - 998 = 2 attempts. The contact waits too, until applying input
// makes the flow-out runnable again.
TEST_F(FlowingOut, AReferenceWithoutAnIdentifierWaitsWithoutSpinning) {
  auto const system = make<Reluctant<Kiv::EntityIdUnavailableException>>(1000);
  config->sysConfigIs(system);
  config->contactIs("behind");
  EXPECT_EQ(sender.drained(), Lines{});
  EXPECT_EQ(system->failuresLeft, 998) << "the setter tries, and one step";

  system->failuresLeft = 0;
  sender.log().applyInput();
  Lines const lines = sender.drained();
  EXPECT_THAT(lines, Contains("#3 sysConfig = #7"));
  EXPECT_THAT(lines, Contains("#3 contact = 'behind'"));
  EXPECT_FALSE(sender.log().hasFlowOut());
}

TEST(FrameLimit, AKeyPastItClosesTheLogFromASetterOrAStep) {
  Kiv::Name const huge = std::string(Kiv::NboAttrLog::frameLimit, 's');
  // With room the setter itself meets the limit; with none the key is deferred and a later step
  // meets it. Either way the model keeps the community, as closing the log undoes no change.
  for (Kiv::U32 const room : {Sender::Out::maxMessageSize(), 0U}) {
    auto const config = Snmp::configFactory("snmp");
    Sender sender;
    sender.settled(config);
    sender.roomIs(room);
    config->communityIs(huge);
    EXPECT_EQ(sender.drained(), Lines{});
    EXPECT_FALSE(sender.log().isOpen());
    EXPECT_THAT(std::string(sender.log().lastError()), HasSubstr("frame limit"));
    EXPECT_TRUE(config->community(huge));
  }
}

// The deferred change can no longer be sent, so the log closes with an error that names the
// attribute instead of dropping the change silently.
TEST_F(FlowingOut, LosingTheRightToWriteWithChangesStillDueClosesTheLog) {
  sender.roomIs(0);
  config->serviceEnabledIs(true);
  sender.log().accessIs(Sender::Access::replica());
  EXPECT_EQ(sender.drained(), Lines{});
  EXPECT_FALSE(sender.log().isOpen());
  EXPECT_THAT(std::string(sender.log().lastError()), HasSubstr("serviceEnabled"));
}

}  // namespace
