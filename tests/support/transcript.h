#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/raw_peer.h"

namespace Support {

using Lines = std::vector<std::string>;

/// Turns the frames of one stream into text, a line for each:
///
///     root Snmp::Config('snmp') is #3
///     #3 serviceEnabled = True
///     #3 sysConfig = #7
///     #3 contact = 'noc'                       a string in one chunk
///     #3 contact 0..32734 of 70000 = 'x...'    one chunk of several, by its first byte
///     #3 community open                        also `close` and `abort`
///     #3 community('public') is #11
///     #3 vrf('red') = True
///     #3 extension = ('1.3', 'sensors', False)
///     #3 vrf('red') deleted
///
/// It learns the class of each entity from its announcement.
class Transcript {
 public:
  /// For an entity whose announcement is not among the frames.
  void classIs(Kiv::EntityId id, Kiv::KivType const* type) { classes_[id] = type; }

  /// Raises `Kiv::RangeException` for a frame that is too short. One that is too long, or for an
  /// entity or attribute that it does not know, says so in its line.
  std::string line(Frame const& frame);
  Lines lines(std::vector<Frame> const& frames);

 private:
  class Reader;

  std::map<Kiv::EntityId, Kiv::KivType const*> classes_;
};

}  // namespace Support
