#pragma once

#include "orvane/model/classes.h"
#include "orvane/orvane.h"
#include "tests/simulation/random.h"

namespace Simulation {

/// Makes random values of every type that the model holds. Each run has its own mix.
class Values {
 public:
  explicit Values(Random& random);

  template <class T>
  T any(Random& random) const {
    if constexpr (std::same_as<T, bool>) {
      return random.oneIn(2);
    } else if constexpr (std::integral<T>) {
      return static_cast<T>(random.oneIn(4) ? 0 : random.next());
    } else if constexpr (std::floating_point<T>) {
      return random.below(1000) / 8.0;
    } else if constexpr (Snmp::Enumeration<T>) {
      return static_cast<T>(random.among(Snmp::EnumerationOf<T>::enumerators).value);
    } else if constexpr (Snmp::Value<T>) {
      T value;
      Snmp::forEachField<T>(
          [&]<class F>(Snmp::Field<T, F> field) { value.*field.member = any<F>(random); });
      return value;
    } else if constexpr (std::same_as<T, L3::VrfName>) {
      return word(random);
    } else if constexpr (std::same_as<T, Trelm::IntfId>) {
      return random.oneIn(4) ? T() : T(Kiv::format("Ethernet%u/1", random.below(8)));
    } else {
      return random.oneIn(longFieldOneIn_) ? longString(random, 1) : word(random);
    }
  }

  /// For a string attribute: often several chunks long.
  Kiv::String8 text(Random& random) const {
    return random.oneIn(longTextOneIn_) ? longString(random, random.amount(2)) : word(random);
  }

  /// For a string attribute that is longer than a frame by far: `chunks` frames, or about.
  Kiv::String8 manyChunks(Random& random, unsigned chunks) const;

  /// What the collection's `Is` takes to put something under `key`.
  template <class Attr>
  auto argumentsFor(Random& random, typename Attr::Key const& memberKey) const {
    using T = typename Attr::Type;
    if constexpr (Attr::ofEntities) {
      // There are only two descriptions, so a member comes back with the same one or with another.
      auto arguments = Snmp::collectArguments<T>(
          [&]<class Argument>(Argument) { return key<typename Argument::Type>(random.below(2)); });
      std::get<0>(arguments) = memberKey;
      return arguments;
    } else if constexpr (Kiv::SelfKeyed<T>) {
      T value = any<T>(random);
      value.*std::get<0>(T::fields()).member = memberKey;
      return std::tuple(value);
    } else {
      return std::tuple(memberKey, any<T>(random));
    }
  }

  /// The keys are few, so that changes keep meeting the same members.
  unsigned keyCount() const { return keyCount_; }
  template <class Key>
  Key key(unsigned index) const {
    Random random(keySeed_ + index);
    return index == 0 ? Key() : any<Key>(random);
  }

 private:
  static Kiv::String8 word(Random& random);
  /// Fills that many chunks exactly, or misses that by a byte, or has some more.
  static Kiv::String8 longString(Random& random, unsigned chunks);

  std::uint64_t keySeed_;
  unsigned keyCount_;
  unsigned longFieldOneIn_;
  unsigned longTextOneIn_;
};

}  // namespace Simulation
