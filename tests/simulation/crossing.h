#pragma once

#include <map>
#include <set>

#include "tests/simulation/feed.h"
#include "tests/simulation/replica_writer.h"
#include "tests/simulation/throttle.h"
#include "tests/simulation/timeline.h"
#include "tests/simulation/writer.h"

namespace Simulation {

/// One run of the crossing storm: a writer and a replica that writes too, while the writer sends
/// its whole state. The writer's full transmissions come by markers on a new connection after a
/// cut, or by hand on the connection that is open: within a synchronisation mode, or by markers
/// one collection after another, now and then with the members sent whole. Meanwhile the replica's
/// application and reactors change things at every depth of the tree, the writer sends strings
/// longer than a frame, reactors raise and connections are cut. Memory never runs out: which
/// allocation fails would depend on the target, and a seed must run the same on every one.
///
/// Each round ends at rest, and then every write of the replica that nothing later overwrote is
/// held to the rule of the attribute log: it was refused as it was made, or it stands on both
/// ends, or it is one of the crossings that the docs name. The run tells those from what it had
/// delivered to the replica as the write was made:
///
/// - a write is in a window if a transmission of a collection above it had opened and not closed,
///   and had not named the member that leads to it; or if it changes that collection's members
///   between markers; or if the writer's value of it was half received. Only there may a replica
///   that may write refuse it, unless memory ran out;
/// - outside a window, it crosses the writer's frames if an opening of a collection above it came
///   after it, or if its entity had been announced and one of its attributes came after it. A
///   member that both ends made at once crosses where the values of each reach the other late.
///
/// The writer's own members made by hand cross the replica's frames in the same way: a difference
/// inside one is excused where the replica's opening of its collection, or its own announcement of
/// the key, reached the writer after it made the member.
///
/// A write lost with a connection that was cut is repaired by the next.
/// Beyond the writes the ends are equal, nothing is left to send or half received, no member is in
/// doubt, a closing that a connection did not open deletes nothing, and a stream that ends inside
/// a transmission says so.
class Crossing {
 public:
  /// With `peerForms`, the writer also sends what a peer may send though our runtime does not:
  /// a member made anew as one announcement, a transmission given up, announcements again and
  /// members under identifiers of the replica's range. A write then counts as crossed only if the
  /// writer had sent what overruled it before the write reached it, and each run ends by holding
  /// what a connection keeps to what a new one for the same model keeps.
  Crossing(std::uint64_t seed, CrossingReached& reached, bool peerForms = false);
  ~Crossing();

  /// Returns only if all went well.
  void run();

 private:
  enum class Framing { newConnection, mode, markers };
  static constexpr unsigned writerSide = 0;
  static constexpr unsigned replicaSide = 1;

  /// One change that the replica made.
  struct Write : Plan {
    Clock time = 0;
    Clock frame = 0;          ///< the frame that was being applied, as for a reactor; else 0
    unsigned connection = 0;  ///< 0 if the replica had no open connection
    bool byReactor = false;
    bool refused = false;  ///< the refusal count rose meanwhile
    bool mayNotWrite = false;
    bool isInSweep = false;     ///< made in answer to a closing
    bool followsRaise = false;  ///< a reactor had raised earlier in the round
    std::string intended;       ///< the spot's state right after
    Kiv::U64 sentFrom = 0;      ///< where the replica's stream stood as it was made
    bool wroteAtOnce = false;   ///< the replica wrote something as it was made
  };

  /// A frame of the replica's as it reached the writer.
  struct Arrival {
    unsigned connection;
    Kiv::U64 offset;      ///< where it began in the replica's stream
    Kiv::U64 writerSent;  ///< how far the writer's stream had gone by then
    std::vector<Event> events;
  };

  /// A transmission that the run began: `framing` from `time` on.
  struct Begun {
    Clock time;
    unsigned connection;
    Framing framing;
  };

  /// A member that the writer made, or named again, by hand: the replica's opening of its
  /// collection may cross it, as one of the replica's writes may cross the writer's.
  struct WritersMake {
    std::string member;
    std::string collection;
    unsigned connection;
    std::size_t arrivalsBefore;  ///< how many of the replica's frames had reached the writer
  };

  /// The writer's full transmission composed by hand.
  struct ByHand {
    Framing framing = Framing::mode;
    unsigned connection = 0;                        ///< 0 while there is none
    std::vector<Kiv::AttributeId> collectionsLeft;  ///< by markers, those not opened yet
    Kiv::AttributeId open = 0;                      ///< by markers, the one that is open
    std::vector<std::function<void()>> names;       ///< what is still to be named
    bool aborted = false;  ///< by markers, the open one was given up and is yet to be closed
  };

  void populate();
  void playRound();
  void storm(unsigned steps);
  void step();
  void drain();
  Random pickSpot();

  // The connection.
  Kiv::Connection& end(unsigned side) const { return *ends_[side]; }
  void connect();
  void cut(unsigned side);
  void service(unsigned side);
  void noticeClosings();
  void closed(unsigned side);
  void changePace();
  bool isAtRest() const;

  // The writer.
  void makeStale(Framing framing);
  Kiv::StreamAdapter* writersAdapter() const;
  std::vector<std::function<void()>> namings(Kiv::AttributeId collection);
  void beginByHand(Framing framing);
  void stepByHand(bool finishes);
  void closeByHand();
  void abandonByHand();
  void setContact();
  /// What a peer may send, though our runtime does not.
  void sendPeerForm();
  void remakeAsOne();
  void announceAgain();
  void makeUnderReplicasRange();
  void actOnWritersMember(std::function<void()> const& action);
  void madeByWriter(Kiv::Entity const& owner, char const* collection, std::string const& key);
  /// The member that the writer made, before the replica's opening of its collection or its own
  /// announcement of the key reached it, in which `path` lies, if any: they crossed, and the ends
  /// may differ there.
  std::optional<std::string> writersCrossedMake(std::string const& path) const;

  // The replica.
  /// Somewhere, or within the member at `within`.
  void write(bool byReactor, std::string const& within = {});
  void carryOut(Plan plan, bool byReactor);
  void remake(std::string const& path);
  std::optional<std::string> pickStale();
  void make(Write& write);
  void react();
  void delivered(Support::Frame const& frame, Kiv::U64 offset);
  void arrivedAtWriter(Support::Frame const& frame, Kiv::U64 offset);
  void traceFrame(char const* toward, Support::Frame const& frame, Kiv::U64 offset,
                  std::vector<Event> const& events) const;
  /// How far the stream of `side` has gone: what it has written and what waits in its buffer.
  Kiv::U64 sentBy(unsigned side) const;
  bool dropsDeletionsOf(Support::Frame const* deletion) const;
  /// The path of the member that `deletion` removes, if the replica holds it.
  std::optional<std::string> deletedMember(Support::Frame const& deletion) const;
  /// What `frame` says, as the end of `side` reads it.
  std::vector<Event> eventsOf(Support::Frame const& frame, Clock time,
                              unsigned side = replicaSide) const;
  template <class E>
  std::vector<Event> eventsOfClass(E const& entity, Support::Frame const& frame,
                                   std::string const& path, Clock time) const;
  void checkStrayClosing();

  // The checks, once a round is at rest.
  void judge();
  /// What is wrong with the write, if anything.
  std::optional<std::string> judge(Write const& write);
  bool isSuperseded(std::size_t index) const;
  void setApartWhatItTookAlong(Write const& write);
  /// Where a write fell into a transmission that could still overrule it.
  struct Window {
    char const* kind;  ///< for telling failures apart
    std::string words;
  };
  std::optional<Window> windowAround(Write const& write) const;
  bool wasRemadeSince(std::string const& member, Clock from, Clock to) const;
  /// How far the writer's stream had gone when the first frame of the write reached it, or
  /// `neverReceived`.
  static constexpr Kiv::U64 neverReceived = ~Kiv::U64{0};
  Kiv::U64 receiptOf(Write const& write) const;
  /// The frame that carried the write's own state to the writer, or null if none did.
  Arrival const* carrierOf(Write const& write) const;
  /// How far the writer's stream had gone when this end's first value at `path`, below the
  /// member that `write` made, reached it, or `neverReceived`.
  Kiv::U64 valueReceipt(Write const& write, std::string const& path) const;
  /// Whether the replica sent one of the collections of the member that `write` made whole, and
  /// the writer sent it whole too, each before it had the other's: two full transmissions at once.
  bool isTransmittedByBothAtOnce(Write const& write) const;
  /// Whether an announcement of `member` that the replica had sent before `opening` reached it
  /// reached the writer only after the writer had sent the opening.
  /// Whether the writer named the member that `write` made or removed, or removed it, after the
  /// write, by frames that crossed none of the replica's about it.
  bool isNamedFreshlyAfter(Write const& write) const;
  bool isCrossedByAnnouncement(Event const& opening, std::string const& member,
                               unsigned connection) const;
  /// Whether the writer sent `event` before the write reached it, so that the two crossed.
  bool crossed(Event const& event, Kiv::U64 receipt) const;
  /// If the write is one of the crossings that the docs name, the spot that it may set apart.
  std::optional<std::string> crossingOf(Write const& write) const;
  void checkNothingIsStuck() const;
  void checkEndsAreEqual();
  std::string lastWriteAt(std::string const& path) const;
  void checkNothingIsInDoubt() const;
  /// Closes both ends and gives how many blocks that and letting go of them freed, and how many
  /// of those the closed ends still held.
  std::pair<std::size_t, std::size_t> closeAndCount();
  void checkWhatConnectionsKeep();
  Framing framingOf(Write const& write) const;
  std::string pathOf(Write const& write) const;
  std::string roundText() const;
  std::string history(unsigned connection, Clock time) const;
  std::string described(Write const& write, std::string const& why) const;
  std::string receiptText(Write const& write) const;

  Random random_;
  // Whether a reactor raises at a frame that closes nothing: drawn apart, so that every other draw
  // of a seed stays as it was before reactors raised there.
  Random raises_;
  // Whether a reactor makes anew the member that the peer's frame has just made, and with what:
  // drawn apart as well.
  Random remakes_;
  CrossingReached& reached_;
  bool const peerForms_;
  bool const traces_ = std::getenv("SIMULATION_TRACE") != nullptr;
  bool const tracesWire_ = std::getenv("SIMULATION_WIRE") != nullptr;  // each frame, as it goes on
  // With SIMULATION_AS_PINNED set, reactors raise only during sweeps and make nothing anew, as they
  // did when the seeds that CI runs on their own were found: those seeds then run as they failed.
  bool const reactsAsPinned_ = std::getenv("SIMULATION_AS_PINNED") != nullptr;
  Values values_;
  History history_;
  Reached writersReached_;  // the replication storm's counts, which say nothing here
  Writer writer_;
  ReplicaWriter replicaWriter_;
  Kiv::Ptr<Kiv::Dir> dirs_[2] = {Kiv::make<Kiv::Dir>(), Kiv::make<Kiv::Dir>()};
  Kiv::Ptr<Snmp::Config> source_ = Snmp::configFactory(rootName);
  Kiv::Ptr<Snmp::Config> replica_ = Snmp::configFactory(rootName);
  Witnesses writersWitnesses_;
  Witnesses witnesses_;

  // The connection.
  std::array<Kiv::Ptr<Kiv::Connection>, 2> ends_;
  std::array<Lane, 2> lanes_;  // by the side that writes into it
  Feed const* feed_ = nullptr;
  Feed const* writersFeed_ = nullptr;
  unsigned serial_ = 0;
  bool isCut_ = true;
  unsigned cutSide_ = 0;
  std::array<bool, 2> wasOpen_{};
  bool mayNotWrite_ = false;                  // the replica, on this connection
  std::set<Kiv::U64> chosenInReplicasRange_;  // by the writer's hand, on this connection
  bool replicaAccepts_ = false;

  // The present round.
  Framing framing_ = Framing::newConnection;
  bool reactorsAct_ = false;
  bool reactorsRaise_ = false;
  bool wiresGetCut_ = false;
  bool wholeResends_ = false;
  bool dropsDeletions_ = false;
  unsigned changePercent_ = 0;
  std::uint64_t firstHotSpot_ = 0;
  unsigned hotSpots_ = 0;
  ByHand byHand_;
  bool owesStrayClosing_ = false;
  bool hasRaised_ = false;

  // What happened in it.
  Clock clock_ = 0;
  Clock frame_ = 0;  // the frame being applied, while the replica is serviced
  bool frameCloses_ = false;
  std::string frameAnnounces_;  // the member that the frame announces, if any; taken by a reactor
  bool frameIsStray_ = false;
  unsigned changesBeforeStray_ = 0;
  bool isReacting_ = false;
  Timeline timeline_;
  std::vector<Write> writes_;
  std::vector<Arrival> arrivals_;
  std::vector<Begun> begun_;
  std::vector<WritersMake> writersMakes_;
  std::map<std::string, Clock> diverged_;  // spots that refused or crossed writes set apart, when
  // Spots that were set apart, and that a later write here replaced before it could reach the
  // writer: the writer still holds what set them apart, so the ends may differ there, but what
  // this end writes there is sent, and judged, as anywhere.
  std::map<std::string, Clock> apartAtTheWriter_;
  Clock lastConnected_ = 0;
};

}  // namespace Simulation
