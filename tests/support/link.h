#pragma once

#include <array>
#include <initializer_list>

#include "orvane/orvane.h"

namespace Support {

/// The two ends of a new Unix stream socket.
std::array<int, 2> socketPair();

/// Services the connections in turn until none has anything to read or write. Raises
/// `std::runtime_error` if they never come to rest.
void drain(std::initializer_list<Kiv::Ptr<Kiv::Connection>> connections);

/// Two connections of this process, joined by a real socket.
struct Link {
  /// `near` is the accepting end; `far`, which finds the roots in `farDir`, has the mirror image
  /// of `nearAccess`.
  explicit Link(Kiv::Connection::Access nearAccess = Kiv::Connection::Access::source(),
                Kiv::Ptr<Kiv::Dir> const& farDir = nullptr);

  void drain() const { Support::drain({near, far}); }

  /// Publishes `root` at the near end, drains, and gives its replica.
  template <class E>
  Kiv::Ptr<E> replicate(Kiv::Ptr<E> const& root) const {
    near->publish(root);
    drain();
    return far->dir()->entity<E>(root->name());
  }

  Kiv::Ptr<Kiv::Connection> near;
  Kiv::Ptr<Kiv::Connection> far;
};

}  // namespace Support
