// A connection's life: how it moves bytes, and every way in which it can end.

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/attrlog/receiving.h"
#include "tests/support/link.h"
#include "tests/support/sample.h"

namespace Receiving {
namespace {

using Kiv::Connection;
using testing::ElementsAre;
using testing::HasSubstr;

/// A stream whose other end is the test.
struct ScriptedStream : Kiv::ByteStream {
  // Reads continue from `taken`, an offset and not an iterator, so a test may append to `input`
  // between reads or even during a service call. `taken` never passes the end of `input`, so
  // `copy` cannot throw out of this noexcept function; with nothing left it returns 0 bytes and no
  // error.
  Transfer read(std::span<char> into) noexcept override {
    std::size_t const bytes = input.copy(into.data(), std::min(into.size(), mostPerRead), taken);
    taken += bytes;
    return {.bytes = bytes};
  }
  Transfer write(std::string_view bytes) noexcept override { return onWrite(bytes); }

  // The preamble and the announcement of the root come first in every script, so `config()` finds
  // "snmp" only after a service call has taken them in.
  std::string input =
      preamble() + Support::encodedFrame(announcement(text("Snmp::Config"), text("snmp"), root));
  std::size_t taken = 0;
  std::size_t mostPerRead = SIZE_MAX;
  std::function<Transfer(std::string_view)> onWrite = [](std::string_view bytes) {
    return Transfer{.bytes = bytes.size()};
  };
};

class ScriptedConnection : public testing::Test {
 protected:
  void queue(Frame const& frame) { stream->input += Support::encodedFrame(frame); }
  Ptr<Snmp::Config> config() const { return connection->dir()->entity<Snmp::Config>("snmp"); }

  // The next member hands this pointer to a `unique_ptr` that the connection takes over, so
  // nothing here deletes it, and `stream` must be declared before `connection`.
  ScriptedStream* stream = new ScriptedStream;
  Ptr<Connection> connection = Kiv::make<Connection>(
      std::unique_ptr<Kiv::ByteStream>(stream),
      Connection::Options{.end = Connection::End::accepting, .access = Access::shared()});
};

TEST_F(ScriptedConnection, AFrameIsAppliedOnlyWithItsLastByte) {
  queue(wholeString(root, contact, "noc"));
  stream->mostPerRead = 1;
  // Stops with exactly one byte unread: for 100 bytes of input, at `taken` 99. This needs a
  // service call to take no more than one of these one-byte reads.
  while (stream->taken + 1 < stream->input.size()) {
    connection->service();
  }
  EXPECT_EQ(config()->contact(), "");
  connection->service();
  EXPECT_EQ(config()->contact(), "noc");
}

TEST_F(ScriptedConnection, AFrameOfExactlyTheLimitIsTakenOverSeveralBoundedCalls) {
  // The name fills what the header and 12 further bytes leave of the frame limit, so that the
  // frame as a whole comes to the limit and not past it.
  std::string const name(Kiv::NboAttrLog::frameLimit - Header::encodedSize - 4 - 8, 'n');
  queue(member(root, view, text(name), other));
  EXPECT_TRUE(connection->service());
  // One call has taken less than a quarter of the name, so a large frame cannot hold the caller
  // for its whole length. The result `true` says that there is more to do.
  EXPECT_LT(stream->taken, name.size() / 4);
  while (connection->service()) {
  }
  EXPECT_TRUE(config()->view(name)) << connection->lastError();
}

TEST_F(ScriptedConnection, WhatThePeerSentBeforeAWriteFailedIsStillApplied) {
  // Takes in the root's announcement, without which there is no `config()` to watch.
  connection->service();
  auto const witness = Witness::of(config());
  // Answering the received "first" with a local change gives the connection something to write
  // within the same service call, and so brings it to `onWrite`.
  witness->then = [&] { config()->serviceEnabledIs(true); };
  queue(wholeString(root, contact, "first"));
  // The last frame is queued before the error is returned, so it is already readable when the
  // write fails. The connection has to read on to the end before it closes.
  stream->onWrite = [&](std::string_view) {
    queue(wholeString(root, contact, "last words"));
    return Kiv::ByteStream::Transfer{.error = EIO};
  };
  EXPECT_FALSE(connection->service());
  EXPECT_EQ(config()->contact(), "last words");
  EXPECT_FALSE(connection->isOpen());
  EXPECT_THAT(connection->lastError(), HasSubstr("the socket failed"));
}

/// It is on no log any more, and can be changed and replicated anew.
void expectUsable(Ptr<Snmp::Config> const& config) {
  config->contactIs("afterwards");
  config->viewIs("afterwards")->subtreeIs({"1", Snmp::included});
  // The link is made after the changes, so they must reach the replica as part of the first
  // replication.
  Support::Link const link;
  EXPECT_EQ(Support::difference(*config, *link.replicate(config)), "");
  EXPECT_EQ(link.near->lastError(), "");
}

TEST(ConnectionEnd, APeerThatLeavesWithNothingUnderWayIsNoError) {
  for (auto const leaver : {&Support::Link::near, &Support::Link::far}) {
    Support::Link const link;
    link.replicate(Support::sampleConfig());
    (link.*leaver)->close();
    link.drain();
    EXPECT_FALSE(link.near->isOpen() || link.far->isOpen());
    EXPECT_EQ(link.near->lastError(), "");
    EXPECT_EQ(link.far->lastError(), "");
  }
}

TEST(ConnectionEnd, APeerThatDiesHalfWayGivesAnErrorAndLeavesNoHalfValue) {
  std::string const whole = Support::encodedFrame(wholeString(root, contact, "new"));
  // Three ways to be half way: a frame without its last byte, a whole frame that holds 1 of a
  // string's 3 bytes, and a transmission of the views that is opened but not closed. The last must
  // not delete "v", since only a close removes what was not named.
  for (std::string const& lastBytes :
       {whole.substr(0, whole.size() - 1), Support::encodedFrame(chunk(root, contact, 3, 0, "n")),
        Support::encodedFrame(marker(root, view, Marker::open))}) {
    Receiver at;
    at.send({wholeString(root, contact, "old"), member(root, view, text("v"), other)});
    // The bytes and the hang-up are both in place before the single service call, which must
    // handle the one and then the other.
    at.peer.sendBytes(lastBytes);
    at.peer.hangUp();
    at.connection.service();

    EXPECT_FALSE(at.connection.isOpen());
    EXPECT_THAT(at.connection.lastError(), HasSubstr("the stream ended inside"));
    EXPECT_EQ(at.config->contact(), "old");
    EXPECT_TRUE(at.config->view("v"));
    expectUsable(at.config);
  }
}

TEST(ConnectionEnd, WritingToAPeerThatHasDiedGivesAnErrorAndNoSignal) {
  auto const config = Support::sampleConfig();
  Support::Link const link;
  link.replicate(config);
  link.far->close();
  // The setter only queues the string; the failed write comes in the drain. A SIGPIPE there would
  // by default end the test process, so reaching the checks below shows that there was none.
  config->locationIs(std::string(1 << 20, 'x'));
  link.drain();
  EXPECT_FALSE(link.near->isOpen());
  EXPECT_EQ(link.near->lastError(), "the peer left before it had everything");
  expectUsable(config);
}

TEST(ConnectionEnd, ClosingFreesTheAdaptersAndTheRootsAndReportsWhatWasUnsent) {
  auto const config = Support::sampleConfig();
  Support::Link const link;
  link.replicate(config);
  // No service call comes between this and the close, so the string is still unsent.
  config->locationIs(std::string(1 << 20, 'x'));
  link.near->close();

  EXPECT_EQ(link.near->lastError(), "closed before the peer had everything");
  // The one reference left is the local `config`: neither the connection nor its adapters hold the
  // root any more.
  EXPECT_EQ(config->references(), 1U);
  EXPECT_TRUE(config->reactors().empty());
  EXPECT_TRUE(config->view("system")->reactors().empty());
  EXPECT_FALSE(link.near->wantsToWrite() || link.near->service());
  EXPECT_THROW(link.near->publish(config), Kiv::EntityIdUnavailableException);
}

TEST(ConnectionEnd, AChangeTooLargeToSendClosesItWithoutRaisingAndAsksForService) {
  auto const config = Snmp::configFactory("snmp");
  Support::Link const link;
  link.replicate(config);
  // The name alone is as long as the limit, so its frame must exceed it. The setter returns
  // normally and the failure shows only in `lastError()`.
  config->viewIs(std::string(Kiv::NboAttrLog::frameLimit, 'n'));
  EXPECT_THAT(link.near->lastError(), HasSubstr("frame limit"));

  EXPECT_TRUE(link.far->isOpen());  // a setter makes no system call
  link.drain();
  EXPECT_FALSE(link.far->isOpen());
}

TEST(ConnectionEnd, AReactorMayCloseItAtAnyPointOfAnyMessage) {
  std::string const link = text("link");
  for (std::size_t closeAt = 1; closeAt <= 8; ++closeAt) {
    SCOPED_TRACE(closeAt);
    Receiver at;
    auto const witness = Witness::of(at.config);
    witness->then = [&] {
      // `told` already holds the current change here, so `closeAt` 1 closes during the first one.
      // The equality makes the close happen once.
      if (witness->told.size() == closeAt) {
        at.connection.close();
      }
    };
    // These messages make eight changes: 1 is the contact, whole with its second chunk; 2 and 3
    // add the views; 4 and 5 delete them, as the empty transmission closes; 6 makes "link"; 7 and
    // 8 delete it and make it anew with another description. Closing at 4 therefore leaves one
    // view undeleted, while closing at 7 still gives 8. The last contact would be a ninth, and
    // must never arrive.
    at.send({chunk(root, contact, 2, 0, "a"), chunk(root, contact, 2, 1, "b"),
             member(root, view, text("a"), {13}), member(root, view, text("b"), {17}),
             marker(root, view, Marker::open), marker(root, view, Marker::close),
             member(root, notificationConfig, link + text("old"), {21}),
             member(root, notificationConfig, link + text("new"), {25}),
             wholeString(root, contact, "too late")});

    // Only a replacement, which is one message and two changes, is carried through.
    EXPECT_EQ(witness->told.size(), closeAt == 7 ? 8 : closeAt);
    EXPECT_THAT(at.connection.lastError(), HasSubstr("closed from a reactor"));
    EXPECT_EQ(at.connection.descriptor(), -1);
    expectUsable(at.config);
  }
}

TEST(ConnectionEnd, AReactorMayDropTheLastReferenceToItAtEitherEnd) {
  for (bool const atSource : {true, false}) {
    auto const config = Support::sampleConfig();
    Support::Link link;
    auto const replica = link.replicate(config);
    // A reference to the link's own pointer, so that clearing it in the reactor releases the
    // connection and not just a copy.
    Ptr<Connection>& dropped = atSource ? link.near : link.far;
    auto const witness = Witness::of(atSource ? config : replica);
    witness->then = [&] { dropped = nullptr; };

    // At the source the reactor runs inside this setter. At the replica it runs only once the near
    // end has sent the removal and the far end has applied it, so `far->service()` is still under
    // way when its last reference goes.
    config->viewDel("system");
    if (!atSource) {
      link.near->service();
      link.far->service();
    }
    ASSERT_FALSE(dropped);
    Ptr<Connection> const left = atSource ? link.far : link.near;
    // Only the surviving end is drained, as the link's other pointer is null by now.
    Support::drain({left});
    EXPECT_FALSE(left->isOpen());
    expectUsable(config);
    expectUsable(replica);
  }
}

TEST(ConnectionReactors, ServiceIsRefusedFromAReactorThatItIsRunning) {
  Receiver at;
  auto const witness = Witness::of(at.config);
  // The exception is caught within the reactor, so the refused call leaves the outer one to go on
  // to the second message.
  witness->then = [&] { EXPECT_THROW(at.connection.service(), Kiv::InternalException); };
  at.send({wholeString(root, contact, "one"), wholeString(root, contact, "two")});
  EXPECT_THAT(witness->told, ElementsAre("contact=one", "contact=two"));
  EXPECT_TRUE(at.connection.isOpen());
}

TEST(ConnectionReactors, OneThatThrowsDisturbsNeitherTheMessageNorTheOthers) {
  Receiver at;
  auto const thrower = Witness::of(at.config);
  auto const next = Witness::of(at.config);
  thrower->then = [] { Kiv::throwNameInUseException("not the receiver's to handle"); };
  at.send({member(root, view, text("a"), other), marker(root, view, Marker::open),
           marker(root, view, Marker::close), wholeString(root, contact, "noc")});

  EXPECT_THAT(next->told, ElementsAre("+a", "-a", "contact=noc"));
  // `Witness` does not pass the exception on, so it leaves no trace on the connection, and the
  // peer is sent nothing about it. The rethrowing reactor in the next test is the contrast.
  EXPECT_EQ(at.connection.lastError(), "");
  EXPECT_TRUE(at.peer.receive().empty());
}

TEST(ConnectionReactors, AnExceptionThatAReactorPassesOnShowsOnTheConnection) {
  struct Rethrower : Witness {
    // A bare `throw` needs an exception in flight, so this works only because it is called while
    // the reactor's exception is being handled.
    void onNotificationException(AttributeId) override { throw; }
  };
  Receiver at;
  auto const reactor = Kiv::make<Rethrower>();
  reactor->notifierIs(at.config);
  reactor->isRegisteredNotifieeIs(true);

  reactor->then = [] { Kiv::throwRangeException("objection"); };
  at.send({wholeString(root, contact, "one")});
  EXPECT_EQ(at.connection.lastError(), "objection");
  EXPECT_TRUE(at.connection.isOpen());

  // Unlike the range exception above, which is recorded and leaves the connection open, this one
  // closes it. "two" was applied before the reactor ran and stays; "three" is not taken in.
  reactor->then = [] { throw std::runtime_error("disaster"); };
  at.send({wholeString(root, contact, "two"), wholeString(root, contact, "three")});
  EXPECT_EQ(at.connection.lastError(), "disaster");
  EXPECT_FALSE(at.connection.isOpen());
  EXPECT_EQ(at.config->contact(), "two");
}

TEST(ConnectionBirth, ADescriptorThatIsNoOpenStreamSocketIsRefusedAndLeftAsItIs) {
  auto const datagrams = [] {
    std::array<int, 2> ends{};
    EXPECT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, ends.data()), 0);
    close(ends[1]);
    return ends[0];
  };
  auto const listening = [] {
    int const socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr const unnamed{.sa_family = AF_UNIX, .sa_data = {}};  // the kernel picks a name
    EXPECT_EQ(bind(socket, &unnamed, sizeof unnamed.sa_family), 0);
    EXPECT_EQ(listen(socket, 1), 0);
    return socket;
  };
  // Returns the number of a descriptor that was just closed. It stays invalid only as long as
  // nothing else is opened before it is used.
  auto const closed = [] {
    int const file = open("/dev/null", O_RDONLY | O_CLOEXEC);
    close(file);
    return file;
  };
  auto const file = [] { return open("/dev/null", O_RDONLY | O_CLOEXEC); };
  for (auto const& [make, why] : std::vector<std::pair<std::function<int()>, std::string>>{
           {[] { return -1; }, "Bad file descriptor"},
           {closed, "Bad file descriptor"},
           {file, "Socket operation on non-socket"},
           {datagrams, "it is a socket of another type"},
           {listening, "it is listening"}}) {
    int const descriptor = make();
    try {
      Kiv::make<Connection>(descriptor, Connection::Options{});
      ADD_FAILURE() << why << ": accepted";
    } catch (Kiv::RangeException const& refusal) {
      EXPECT_EQ(refusal.what(), "descriptor " + std::to_string(descriptor) +
                                    " is not an open stream socket: " + why);
    }
    // A successful close shows that the refusal left the descriptor open, and also releases it.
    // The two bad descriptors have nothing to close.
    if (descriptor >= 0 && why != "Bad file descriptor") {
      EXPECT_EQ(close(descriptor), 0) << why << ": the refused descriptor was closed";
    }
  }
}

TEST(ConnectionAccess, AnEndThatMayNotWriteCannotPublish) {
  Support::Link const link;
  auto const status = Snmp::statusFactory("status");
  EXPECT_THROW(link.far->publish(status), Kiv::ReadOnlyException);
  link.drain();
  EXPECT_TRUE(link.far->isOpen());
  // The refusal comes before anything is attached to the entity or sent: the near end has had
  // nothing to refuse.
  EXPECT_TRUE(status->reactors().empty());
  EXPECT_EQ(link.near->refusedMessages(), 0U);
}

TEST(ConnectionAccess, AnEndNeverIssuesAnIdentifierThatThePeerHasTaken) {
  Receiver at;
  at.send({member(root, view, text("theirs"), {3})});  // the first of this end's range
  // The peer has used 3, so this end passes over it and issues 7, the next in its range, which
  // goes in steps of 4. Issuing 3 again would make one identifier stand for two views.
  EXPECT_EQ(at.config->viewIs("ours")->entityId(at.connection.out()), EntityId{7});
  EXPECT_EQ(at.adapter({3}).kivNotifierEntity(), at.config->view("theirs").ptr());
}

}  // namespace
}  // namespace Receiving
