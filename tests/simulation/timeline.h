#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace Simulation {

/// Counts the events of a run, and the writes among them: one clock for both.
using Clock = unsigned long long;

/// Something that the replica was delivered, as far as it bears on a write. Paths are a
/// snapshot's: `community`, `community['c']`, `community['c'].acl`; the root's own is empty.
struct Event {
  enum class Kind {
    announced,  ///< an entity: the root, or a member, which is named too
    opened,     ///< a collection's full transmission, by markers or with a mode
    closed,
    named,      ///< a member of a collection that is open, or may be
    attribute,  ///< a value of a scalar, or the last chunk of a string
    chunk,      ///< a chunk of a string that is not its last
    abandoned,  ///< a string whose last chunk will not come: the value stays as it was
    removed,    ///< a member of a collection
    ended,      ///< the connection
    aborted,    ///< a collection's full transmission, given up: what it has not named stays so
  };

  Kind kind;
  Clock time;  ///< the same for all events of one frame
  unsigned connection;
  std::string path;
  bool byMode = false;
  bool isStray = false;   ///< a closing of a transmission that this connection had not opened
  bool ofString = false;  ///< an attribute or a chunk of a string
  std::vector<std::string> members = {};  ///< of an opening: those that the replica held then
  /// Where its frame began in the writer's stream: what the writer had sent before it.
  unsigned long long sentAt = 0;
  /// How far the replica's stream had gone as the frame reached the replica: what the replica
  /// had sent before it heard of it.
  unsigned long long replicaHadSent = 0;
  /// Of a chunk or an opening, the identifier that it came under; of an announcement, the one
  /// that it gives.
  unsigned long long entity = 0;

  std::string text() const;
};

/// The path of the member that holds the attribute at `path`; the root's, empty, if none does.
std::string ownerOf(std::string const& path);

/// What the replica has been delivered in one round, and what that says about a moment in it.
/// No transmission outlasts a round, so nothing of an earlier one bears on this one.
class Timeline {
 public:
  /// Takes a closing that opens nothing for a stray one.
  void add(Event event);
  void clear() { events_.clear(); }
  Event const& last() const { return events_.back(); }
  bool hasStrayClosing() const {
    return std::ranges::any_of(events_, [](Event const& event) { return event.isStray; });
  }

  /// The opening of the transmission of `collection` that was open at `time`, or null.
  Event const* openAt(std::string const& collection, unsigned connection, Clock time) const;
  /// Whether the member that owns the collection that `open` opened was announced under another
  /// identifier before `time`: what was open under the old one is over here.
  bool isRefiledBefore(Event const& open, Clock time) const;
  /// Whether the transmission opened by `open` was given up before `time`.
  bool isAbortedBefore(Event const& open, Clock time) const;
  /// Whether `member` was named, or removed, after `from`: by a frame before the one at `to`, or
  /// by that one.
  bool isNamed(std::string const& member, unsigned connection, Clock from, Clock to) const;
  /// Every event after `time` that names `member`, removes it or announces it, in order.
  std::vector<Event const*> namingsAfter(std::string const& member, unsigned connection,
                                         Clock time) const;
  /// The first opening of `collection` after `time`, or null.
  Event const* openingAfter(std::string const& collection, unsigned connection, Clock time) const;
  /// The first value of an attribute at any depth below `path` after `time`, or null.
  Event const* valueBelowAfter(std::string const& path, unsigned connection, Clock time) const;
  /// Every value below `path` that came after `time`, in the order that they came.
  std::vector<Event const*> valuesBelowAfter(std::string const& path, unsigned connection,
                                             Clock time) const;
  /// The first event after `time` that bears on `path`: at it, above it or below it.
  Event const* touchAfter(std::string const& path, unsigned connection, Clock time) const;
  /// The first event of this kind for `path` after `time`, or before it; or null.
  Event const* after(Event::Kind kind, std::string const& path, unsigned connection,
                     Clock time) const;
  Event const* before(Event::Kind kind, std::string const& path, unsigned connection,
                      Clock time) const;
  /// The first removal after `time` of the member at `path` or of one that holds it, or null.
  Event const* removalAfter(std::string const& path, unsigned connection, Clock time) const;
  /// The events of this kind that the frame at `time` made.
  std::vector<Event const*> madeAt(Clock time, Event::Kind kind) const;
  /// Whether a transmission is open on `connection` now.
  bool isInsideTransmission(unsigned connection) const {
    return !openTransmissions(connection).empty();
  }
  /// The collections whose transmission on `connection` has opened and not ended.
  std::vector<std::string> openTransmissions(unsigned connection) const;
  /// Whether a string of the root was on its way at `time`: a chunk had come, the last not yet.
  bool isHalfwayThroughRootString(unsigned connection, Clock time) const;
  /// Whether a string of the root, or a chunk of one, arrived between the two moments.
  bool hasRootStringArrived(unsigned connection, Clock from, Clock to) const;
  /// The same for the string attribute at `path`: when its first chunk came, if one had come
  /// and neither its last, nor its abandoning, nor an end of the member it came under.
  std::optional<Clock> halfwaySince(std::string const& path, unsigned connection, Clock time) const;

  /// The events of `connection` around `time`, or all of them, a line each, with the moment
  /// itself among them.
  std::string around(unsigned connection, Clock time, bool whole = false) const;

 private:
  std::vector<Event> events_;
};

}  // namespace Simulation
