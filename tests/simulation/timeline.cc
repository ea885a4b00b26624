/*
 * Keeps what a replica was delivered as one list of events and answers questions about a moment by
 * scanning it from the start. The list mixes connections, so queries about one connection skip the
 * events of the others. Some queries look for the first match, and others replay openings,
 * closings and chunks into a small state that the end of a connection resets. Both need events to
 * be added in order of time. Returned pointers lead into the list, so they hold only until the
 * next `add` or `clear`.
 */
#include "tests/simulation/timeline.h"

#include <algorithm>
#include <map>

namespace Simulation {

using Kind = Event::Kind;

// An opening at time 12 reads `#12 on connection 1: opened community['c'].acl, sent at 340`; a
// `sentAt` of 0 leaves out the last part.
std::string Event::text() const {
  // Indexed by the value of `kind`, so the order must stay that of the enumerators in
  // `Event::Kind`.
  static constexpr char const* names[] = {"announced", "opened",     "closed",    "named",
                                          "attribute", "a chunk of", "abandoned", "removed",
                                          "ended",     "aborted"};
  std::string line = "#";
  line.append(std::to_string(time)).append(" on connection ").append(std::to_string(connection));
  line.append(": ").append(names[static_cast<int>(kind)]);
  // An end concerns the whole connection, so it shows no path; elsewhere an empty path means the
  // root.
  if (kind != Kind::ended) {
    line.append(" ").append(path.empty() ? "the root" : path);
  }
  line.append(byMode ? " (by a mode)" : "").append(isStray ? " (it was not open)" : "");
  return sentAt != 0 ? line.append(", sent at ").append(std::to_string(sentAt)) : line;
}

std::string ownerOf(std::string const& path) {
  // A dot inside a key does not separate a member from its attribute, and a `]` after it gives
  // that away. `community['c'].acl` yields `community['c']`, while `community['a.b']` yields an
  // empty string, as does any path that ends in a key.
  std::size_t const dot = path.rfind('.');
  bool const ofMember = dot != std::string::npos && path.find(']', dot) == std::string::npos;
  return ofMember ? path.substr(0, dot) : std::string();
}

void Timeline::add(Event event) {
  // `openAt` looks strictly before its time, so the added 1 lets an opening from the same frame
  // count. The closing itself is not in the list yet. Whatever the caller had put in `isStray` is
  // overwritten.
  event.isStray =
      event.kind == Kind::closed && !openAt(event.path, event.connection, event.time + 1);
  events_.push_back(std::move(event));
}

// Replays the connection up to, but not including, `time`. With an opening at 5 and a closing at
// 9, asking for 5 gives null, for 9 the opening, and for 10 null. A transmission that was given up
// still counts as open here; `isAbortedBefore` tells the two apart.
Event const* Timeline::openAt(std::string const& collection, unsigned connection,
                              Clock time) const {
  Event const* open = nullptr;
  for (Event const& event : events_) {
    if (event.time >= time || event.connection != connection) {
      continue;
    }
    // The end of a connection ends its transmissions, whatever their path.
    if (event.kind == Kind::ended) {
      open = nullptr;
    } else if (event.path == collection && event.kind == Kind::opened) {
      // A second opening replaces the first, so the latest one is returned.
      open = &event;
    } else if (event.path == collection && event.kind == Kind::closed && !event.isStray) {
      open = nullptr;
    }
  }
  return open;
}

bool Timeline::isAbortedBefore(Event const& open, Clock time) const {
  // Both bounds are exclusive: an abort in the opening's own frame, or in the one at `time`, does
  // not count.
  return std::ranges::any_of(events_, [&](Event const& event) {
    return event.kind == Kind::aborted && event.connection == open.connection &&
           event.path == open.path && event.time > open.time && event.time < time;
  });
}

bool Timeline::isNamed(std::string const& member, unsigned connection, Clock from, Clock to) const {
  // Every message that names a key names it before it is applied, so a reactor that answers one
  // finds the key named already.
  return std::ranges::any_of(events_, [&](Event const& event) {
    bool const names =
        event.kind == Kind::named || event.kind == Kind::removed || event.kind == Kind::announced;
    // The lower bound is exclusive and the upper inclusive: from 5 to 8, events at 6, 7 and 8
    // count.
    return names && event.connection == connection && event.path == member && event.time > from &&
           event.time <= to;
  });
}

std::vector<Event const*> Timeline::namingsAfter(std::string const& member, unsigned connection,
                                                 Clock time) const {
  std::vector<Event const*> namings;
  for (Event const& event : events_) {
    bool const names =
        event.kind == Kind::named || event.kind == Kind::removed || event.kind == Kind::announced;
    if (names && event.connection == connection && event.path == member && event.time > time) {
      namings.push_back(&event);
    }
  }
  return namings;
}

Event const* Timeline::after(Kind kind, std::string const& path, unsigned connection,
                             Clock time) const {
  // The first match is the earliest only because the list is in order of time.
  auto const found = std::ranges::find_if(events_, [&](Event const& event) {
    return event.kind == kind && event.connection == connection && event.path == path &&
           event.time > time;
  });
  return found == events_.end() ? nullptr : &*found;
}

Event const* Timeline::valueBelowAfter(std::string const& path, unsigned connection,
                                       Clock time) const {
  std::vector<Event const*> const values = valuesBelowAfter(path, connection, time);
  return values.empty() ? nullptr : values.front();
}

std::vector<Event const*> Timeline::valuesBelowAfter(std::string const& path, unsigned connection,
                                                     Clock time) const {
  std::vector<Event const*> values;
  for (Event const& event : events_) {
    // The added dot keeps out `path` itself and names that merely begin alike. It also means that
    // `path` must be a member's, not a collection's: `community.` is no prefix of
    // `community['c'].acl`. Chunks count as values here, even before the last has come.
    if ((event.kind == Kind::attribute || event.kind == Kind::chunk) &&
        event.connection == connection && event.time > time && event.path.starts_with(path + ".")) {
      values.push_back(&event);
    }
  }
  return values;
}

Event const* Timeline::touchAfter(std::string const& path, unsigned connection, Clock time) const {
  // A common prefix is not enough; it must end where a path component ends. `community['c'].acl`
  // is under `community`, since `[` follows, but not under `comm`, since `u` follows. The sizes
  // are compared first, so the index stays within the string.
  auto const isAtOrUnder = [](std::string const& inner, std::string const& outer) {
    return inner.starts_with(outer) && (inner.size() == outer.size() ||
                                        inner[outer.size()] == '.' || inner[outer.size()] == '[');
  };
  auto const found = std::ranges::find_if(events_, [&](Event const& event) {
    // A chunk that is not the last has changed no value yet, and an end is not about a path.
    return event.connection == connection && event.time > time && event.kind != Kind::chunk &&
           event.kind != Kind::ended &&
           (isAtOrUnder(event.path, path) || isAtOrUnder(path, event.path));
  });
  return found == events_.end() ? nullptr : &*found;
}

Event const* Timeline::before(Kind kind, std::string const& path, unsigned connection,
                              Clock time) const {
  // Finds the earliest match before `time`, not the one closest to it.
  auto const found = std::ranges::find_if(events_, [&](Event const& event) {
    return event.kind == kind && event.connection == connection && event.path == path &&
           event.time < time;
  });
  return found == events_.end() ? nullptr : &*found;
}

Event const* Timeline::openingAfter(std::string const& collection, unsigned connection,
                                    Clock time) const {
  return after(Kind::opened, collection, connection, time);
}

Event const* Timeline::removalAfter(std::string const& path, unsigned connection,
                                    Clock time) const {
  // Removing `community['c']` also takes `community['c'].acl` away, so a removed path matches when
  // it is the whole of `path` or is followed by a dot.
  auto const found = std::ranges::find_if(events_, [&](Event const& event) {
    return event.kind == Kind::removed && event.connection == connection && event.time > time &&
           path.starts_with(event.path) &&
           (path.size() == event.path.size() || path[event.path.size()] == '.');
  });
  return found == events_.end() ? nullptr : &*found;
}

// Takes no connection, because a time already stands for a single frame.
std::vector<Event const*> Timeline::madeAt(Clock time, Kind kind) const {
  std::vector<Event const*> made;
  for (Event const& event : events_) {
    if (event.time == time && event.kind == kind) {
      made.push_back(&event);
    }
  }
  return made;
}

// Replays all events so far, the last state of each path winning. Unlike `openAt`, it takes an
// aborted transmission for over. The map makes the result sorted by path and free of duplicates.
std::vector<std::string> Timeline::openTransmissions(unsigned connection) const {
  std::map<std::string, bool> open;
  for (Event const& event : events_) {
    if (event.connection != connection) {
      continue;
    }
    if (event.kind == Kind::ended) {
      open.clear();
    } else if (event.kind == Kind::opened || event.kind == Kind::aborted ||
               (event.kind == Kind::closed && !event.isStray)) {
      open[event.path] = event.kind == Kind::opened;  // one given up is over, if not closed
    }
  }
  std::vector<std::string> collections;
  for (auto const& [collection, isOpen] : open) {
    if (isOpen) {
      collections.push_back(collection);
    }
  }
  return collections;
}

bool Timeline::isHalfwayThroughRootString(unsigned connection, Clock time) const {
  std::map<std::string, bool> halfway;
  for (Event const& event : events_) {
    // An attribute of the root has neither a dot nor a bracket in its path.
    bool const ofRoot = event.path.find_first_of(".[") == std::string::npos;
    if (event.connection != connection || event.time >= time) {
      continue;
    }
    if (event.kind == Kind::ended) {
      halfway.clear();
    } else if (ofRoot && (event.kind == Kind::chunk || event.kind == Kind::attribute ||
                          event.kind == Kind::abandoned)) {
      // The latest event of a string decides. With chunks at 3 and 5 and the last one at 7, the
      // string is halfway at 7, since events at `time` are left out, and no longer at 8.
      halfway[event.path] = event.kind == Kind::chunk;
    }
  }
  return std::ranges::any_of(halfway, [](auto const& entry) { return entry.second; });
}

bool Timeline::hasRootStringArrived(unsigned connection, Clock from, Clock to) const {
  return std::ranges::any_of(events_, [&](Event const& event) {
    return event.ofString && event.connection == connection && event.time > from &&
           event.time < to && event.path.find_first_of(".[") == std::string::npos;
  });
}

bool Timeline::isRefiledBefore(Event const& open, Clock time) const {
  // A collection of the root has no owner, so it is never refiled. An announcement that repeats
  // the same identifier does not count either.
  std::string const owner = ownerOf(open.path);
  return !owner.empty() && std::ranges::any_of(events_, [&](Event const& event) {
    return event.kind == Kind::announced && event.connection == open.connection &&
           event.time > open.time && event.time < time && event.path == owner &&
           event.entity != open.entity;
  });
}

// Replays one attribute's chunks, keeping the time of the first chunk of the current value and the
// identifier it came under.
std::optional<Clock> Timeline::halfwaySince(std::string const& path, unsigned connection,
                                            Clock time) const {
  // A chunk under another name of the member that holds the attribute, or under one that it no
  // longer has, is another value's.
  std::string const owner = ownerOf(path);
  bool const ofMember = !owner.empty();
  std::optional<Clock> since;
  unsigned long long under = 0;
  for (Event const& event : events_) {
    if (event.connection != connection || event.time >= time) {
      continue;
    }
    if (event.kind == Kind::ended) {
      since.reset();
    } else if (event.path == path && event.kind == Kind::chunk) {
      // Later chunks under the same identifier keep the first one's time; another identifier
      // starts a new value. Chunks at 3 and 5 under 7 give 3, and one at 6 under 9 then gives 6.
      if (!since || event.entity != under) {
        since = event.time;
        under = event.entity;
      }
    } else if (event.path == path &&
               (event.kind == Kind::attribute || event.kind == Kind::abandoned)) {
      since.reset();
    } else if (ofMember && since &&
               ((event.kind == Kind::announced && event.path == owner && event.entity != under) ||
                (event.kind == Kind::removed && owner.starts_with(event.path) &&
                 (owner.size() == event.path.size() || owner[event.path.size()] == '.')))) {
      // An announcement under the identifier that the chunks came under leaves the string on its
      // way.
      since.reset();  // the member is made anew under another name, or it is gone
    }
  }
  return since;
}

std::string Timeline::around(unsigned connection, Clock time, bool whole) const {
  // No connection has more events than the whole list, so this window reaches both ends.
  std::ptrdiff_t const shownAround = whole ? std::ssize(events_) : 8;
  std::vector<Event const*> ours;
  for (Event const& event : events_) {
    if (event.connection == connection && event.kind != Kind::chunk) {
      ours.push_back(&event);
    }
  }
  std::ptrdiff_t const moment =
      std::ranges::find_if(ours, [&](Event const* event) { return event->time > time; }) -
      ours.begin();
  std::string const theMoment = "  #" + std::to_string(time) + " the write, or the end\n";
  std::string lines;
  for (std::ptrdiff_t index = std::max<std::ptrdiff_t>(0, moment - shownAround);
       index < std::min<std::ptrdiff_t>(std::ssize(ours), moment + shownAround); ++index) {
    if (index == moment) {
      lines += theMoment;
    }
    lines.append("  ").append(ours[static_cast<std::size_t>(index)]->text()).append("\n");
  }
  // With no later event, the loop stops before it reaches the moment, so its line is added here.
  if (moment == std::ssize(ours)) {
    lines += theMoment;
  }
  return lines;
}

}  // namespace Simulation
