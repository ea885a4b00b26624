// What a broken or hostile peer can send, and what comes of it.

#include <sys/socket.h>
#include <unistd.h>

#include "tests/attrlog/receiving.h"
#include "tests/support/link.h"
#include "tests/support/sample.h"

namespace Receiving {
namespace {

namespace Log = Kiv::NboAttrLog;
using testing::HasSubstr;
using testing::Not;

// A fault in the preamble or in the framing leaves no way to find the next frame, so it ends the
// connection, whereas the bad frames in the tests below are refused one by one.
TEST(Malformed, ABrokenStreamClosesTheConnectionWithTheReason) {
  std::string const frame = Support::encodedFrame(wholeString(root, contact, "x"));
  struct Case {
    std::string bytes;
    char const* reason;
  };
  // The limit is inclusive: a length of frameLimit + 1 is rejected from the prefix alone, while
  // frameLimit itself is accepted and fails only because the stream stops there. The length also
  // counts the header, so encodedSize - 1 can't hold one. An end of 2 is no defined value and gets
  // the same answer as a peer claiming our own role.
  for (auto const& [bytes, reason] : std::vector<Case>{
           {"GET / HTTP/1.1\r\n", "magic number"},
           {encoded(Log::streamMagic, U8{2}, Log::End::connecting), "version 2"},
           {encoded(Log::streamMagic, Log::formatVersion, Log::End::accepting), "the other"},
           {encoded(Log::streamMagic, Log::formatVersion, U8{2}), "the other"},
           {preamble() + encoded(Log::frameLimit + 1), "frame limit of 16 MiB"},
           {preamble() + encoded(U32{0xffffffff}), "frame limit of 16 MiB"},
           {preamble() + encoded(Header::encodedSize - 1), "shorter than a header"},
           {preamble().substr(0, 3), "ended inside"},
           {preamble() + frame.substr(0, 2), "ended inside"},
           {preamble() + frame + frame.substr(0, frame.size() - 1), "ended inside"},
           {preamble() + encoded(Log::frameLimit), "ended inside"}}) {
    auto const [ours, theirs] = Support::socketPair();
    auto const connection = Kiv::make<Kiv::Connection>(
        theirs, Kiv::Connection::Options{.end = Log::End::accepting, .access = Access::replica()});
    // A short write would itself cut the stream and could make a case pass for the wrong cause,
    // hence the assertion.
    ASSERT_EQ(write(ours, bytes.data(), bytes.size()), std::ssize(bytes));
    // The reader needs end of file to tell a cut stream from a slow one; without it the "ended
    // inside" cases would only wait for more bytes. Closing just the write half still lets the
    // connection send to this socket.
    shutdown(ours, SHUT_WR);
    Support::drain({connection});
    close(ours);
    EXPECT_THAT(connection->lastError(), HasSubstr(reason));
    EXPECT_FALSE(connection->isOpen()) << reason;
    EXPECT_EQ(connection->descriptor(), -1) << reason;
  }
}

struct BadFrame {
  char const* what;
  Frame frame;
  char const* reason;
};

constexpr char const* outside = "lies outside it";
constexpr char const* notReplicated = "is not replicated";
// Stands where a case needs an identifier that is not itself the cause of the refusal.
constexpr EntityId unused{13};

/// Each frame is sent to a configuration whose community "s3cret" has the identifier `other`.
void expectEachRefused(std::vector<BadFrame> const& cases) {
  for (auto const& [what, frame, reason] : cases) {
    SCOPED_TRACE(what);
    // A new receiver for each case keeps the refusal count at exactly 1 and stops one case from
    // influencing the next.
    Receiver at;
    at.send({member(root, community, text("s3cret"), other)});
    auto const before = Support::snapshot(*at.config);

    // The next frame is there to be misread, should any reader pass the end of this one.
    at.send({frame, message(other, /*access*/ 260, encoded(Snmp::ro) + std::string(300, '\0'))});
    // A count of 1 for two frames means that the second was accepted despite the 300 bytes after
    // its value. As the snapshot must not change either, the access it sets has to be the one
    // already in force.
    EXPECT_EQ(at.connection.refusedMessages(), 1U);
    EXPECT_THAT(at.connection.lastError(), HasSubstr(reason));
    // Community names act as passwords, and several cases carry this one in their payload, so the
    // error text must not quote it.
    EXPECT_THAT(at.connection.lastError(), Not(HasSubstr("s3cret")));
    EXPECT_EQ(Support::difference(before, Support::snapshot(*at.config)), "");
    // A refused member or announcement must not leave an entity registered under its identifier.
    EXPECT_EQ(at.connection.dir()->size(), 1U);
    EXPECT_FALSE(at.connection.demuxer().hasIncompleteInput());

    // The connection outlives the refusal, and `other` must still lead to the same community.
    at.send({wholeString(other, /*acl*/ 261, "goes on")});
    EXPECT_EQ(at.config->community("s3cret")->acl(), "goes on");
  }
}

TEST(Malformed, ABadValueIsRefused) {
  Frame const badMarker = marker(root, community, static_cast<Marker>(3));
  // In the chunk cases the numbers are the total length, then the offset. With 1, 0 and "ab", two
  // bytes exceed a total of one; with 4, 2 and "cd" the sum fits, but no chunk at offset 0 came
  // before. The VRF name has 101 bytes, one over the limit, and a valid value follows so that only
  // the key can be at fault.
  expectEachRefused({
      {"no value", message(root, serviceEnabled, ""), outside},
      {"half a number", message(other, 260, encoded(U16{2})), outside},
      {"a key of 4 GiB", message(root, -community, encoded(~U32{0}) + "s3cret"), outside},
      {"a key without its value", message(root, vrf, text("red")), outside},
      {"a long VRF name", message(root, vrf, text(std::string(101, 'v')) + encoded(true)),
       "VrfName::bytes > 100 not allowed"},
      {"an undefined number in a key", member(root, group, text("g") + encoded(4), unused),
       "ProtocolVersion"},
      {"a reference to another class", message(root, sysConfig, encoded(other)),
       "Entity is the wrong type"},
      {"half a chunk's prefix", message(root, contact, encoded(U32{1})), outside},
      {"a chunk longer than its string", chunk(root, contact, 1, 0, "ab"), "does not continue"},
      {"a chunk without a beginning", chunk(root, contact, 4, 2, "cd"), "does not continue"},
      {"a string of 4 GiB", chunk(root, contact, ~U32{0}, 0, "a"), "does not continue"},
      {"an undefined mode", message(root, Kiv::FwkAttr::syncMode, encoded(3)), "SyncMode"},
      {"an undefined marker", badMarker, "unknown transaction marker"},
      {"half a marker", {badMarker.header, encoded(Marker::open)}, outside},
  });
}

TEST(Malformed, ABadIdentifierIsRefused) {
  // Deletions carry the negated attribute number, and INT32_MIN has no positive counterpart in 32
  // bits, so it must be refused without being negated. The last three cases try a taken identifier
  // both with a new key and with a key that already has its own.
  expectEachRefused({
      {"a read-only attribute", wholeString(other, 258, "x"), notReplicated},
      {"an unknown attribute", message(root, 300, encoded(1)), notReplicated},
      {"the deletion of a scalar", message(root, -serviceEnabled, encoded(true)), notReplicated},
      {"the lowest number", message(root, INT32_MIN, encoded(1)), notReplicated},
      {"a member without one", message(root, view, text("v")), outside},
      {"a member as no entity", member(root, view, text("v"), EntityId::none()), "reserved"},
      {"a member as the log", member(root, view, text("v"), EntityId::logRoot()), "reserved"},
      {"a member as its owner", member(root, view, text("v"), root), "of another"},
      {"a member as another", member(root, community, text("s3cret2"), other), "of another"},
      {"a known member as its owner", member(root, community, text("s3cret"), root), "of another"},
  });
}

TEST(Malformed, ABadAnnouncementIsRefused) {
  std::string const status = text("Snmp::Status");
  // Takes the payload as it is, so that section numbers and lengths can be wrong, which
  // announcement() gives no means to express.
  auto const raw = [](std::string payload) {
    return message(EntityId::logRoot(), Kiv::FwkAttr::announcement, std::move(payload));
  };
  expectEachRefused({
      {"an unknown class", announcement(text("Snmp::Nope"), text("s"), unused), "unknown class"},
      {"a value type", announcement(text("Snmp::GroupSpec"), text("s"), unused), "cannot"},
      {"arguments past their section", announcement(status, encoded(U32{2}), unused), outside},
      {"a bad key", announcement(text("Snmp::User"), text("u") + encoded(0), unused),
       "ProtocolVersion"},
      {"a reserved identifier", announcement(status, text("s"), EntityId::logRoot()), "reserved"},
      {"a member's identifier", announcement(status, text("s"), other), "of another"},
      {"a section past the end", raw(encoded(U8{1}, U32{100}) + status), outside},
      {"a missing section", raw(section(1, status) + section(4, encoded(unused))), "out of order"},
  });
}

TEST(Malformed, ABadEnvelopeIsRefused) {
  constexpr AttributeId id = Kiv::FwkAttr::envelope;
  // Both ends are offsets from the start of the payload. The two lengths fill bytes 0 to 3 and the
  // wrapped number 4 to 7, so 8 is the smallest valid block end, and 2 and 6 fall inside a field.
  // The key's length prefix takes bytes 12 to 15 and its "v" is byte 16, so a key record ending at
  // 16 cuts off just that letter.
  auto const adding = [](U16 blockEnd, U16 keyRecordEnd, AttributeId wrapped = view) {
    return message(root, id,
                   encoded(blockEnd, keyRecordEnd, wrapped, U32{0}) + text("v") + encoded(unused));
  };
  expectEachRefused({
      {"a block that ends within the lengths", adding(2, 0), outside},
      {"a block that ends within a number", adding(6, 0), outside},
      {"a block past the end", adding(100, 0), outside},
      {"a key record shorter than its key", adding(8, 16), outside},
      {"a key record past the end", adding(8, 100), outside},
      {"the same in a deletion",
       message(root, -id, encoded(U16{8}, U16{100}, -community) + text("s3cret")), outside},
      {"no collection of entities", adding(8, 0, vrf), "attribute 144 of"},
  });
}

TEST(Malformed, NoFrameOfRealTrafficIsAppliedIfItIsCutShort) {
  auto const source = Support::sampleConfig();
  Support::RawPeer recorder(Access::source());
  recorder.connection().publish(source);

  Support::RawPeer peer(Access::replica());
  // Runs on across all frames, because one peer receives them all and its count is never reset.
  U64 refusals = 0;
  for (Frame const& frame : recorder.receive()) {
    // With nothing left it would be an empty string, and with its prefix a shorter chunk.
    for (std::size_t size = 1; size < std::min<std::size_t>(frame.payload.size(), 8); ++size) {
      // At most seven cuts are tried per frame: a payload of 3 bytes is sent with 1 and 2 bytes,
      // one of 8 or more with 1 to 7.
      peer.send({frame.header, frame.payload.substr(0, size)});
      ASSERT_EQ(peer.connection().refusedMessages(), ++refusals) << frame.header.attributeId;
    }
    // The full frame follows its cut copies, in recorded order, since later frames may refer to
    // entities it introduces. The final comparison then shows that the refusals neither left
    // traces nor blocked the real data.
    peer.send(frame);
  }
  EXPECT_EQ(Support::difference(*source, *peer.connection().dir()->entity<Snmp::Config>("snmp")),
            "");
}

}  // namespace
}  // namespace Receiving
