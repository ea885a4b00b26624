#pragma once

#include <gmock/gmock.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "orvane/model/classes.h"

namespace Snmp::Testing {

/// What reactors were told, in order: "contact", "view['all']", "failed 263".
class Journal {
 public:
  void add(std::string entry) { entries_.push_back(std::move(entry)); }
  /// The entries since the last call.
  std::vector<std::string> take() { return std::exchange(entries_, {}); }

 private:
  std::vector<std::string> entries_;
};

/// How a journal shows the change of one member of a collection.
template <class Key>
std::string keyed(std::string const& collection, Key const& key) {
  using Kiv::valueToStrep;
  return collection + "[" + valueToStrep(key).charPtr() + "]";
}

template <class E>
class RecorderBase : public E::Notifiee {
 public:
  RecorderBase(Journal& journal, std::string label) : journal_(journal), label_(std::move(label)) {}

  /// Runs in every callback, after it has been recorded.
  std::function<void()> reaction;
  /// Runs in `onNotificationException`, likewise.
  std::function<void()> reactionToFailure;

  void onIsNondestructing() override { record("isNondestructing"); }
  void onZeroReferences() override { record("zeroReferences"); }
  void onNotificationException(Kiv::AttributeId id) override {
    journal_.add(label_ + "failed " + std::to_string(id));
    if (reactionToFailure) {
      reactionToFailure();
    }
  }

 protected:
  void record(std::string const& what) {
    journal_.add(label_ + what);
    if (reaction) {
      reaction();
    }
  }

 private:
  Journal& journal_;
  std::string label_;
};

/// `Base` with every callback of the class `E` overridden.
template <class E, class Base>
struct Callbacks : Base {
  using Base::Base;
};

// clang-format off
#define RECORD_SETTABLE(id, attr, Name, ...)                                     \
  void on##Name() override { this->record(#attr); }

#define RECORD_COLLECTION(id, attr, Name, K, T)                                  \
  void on##Name(Argument<K> key) override { this->record(keyed(#attr, key)); }   \
  void on##Name##kivImmediate() override { this->record(#attr " immediately"); } \
  void on##Name() override { this->record(#attr " as a whole"); }

#define RECORD_CLASS(E)                                                          \
  template <class Base>                                                          \
  struct Callbacks<E, Base> : Callbacks<Schema<E>::Base, Base> {                 \
    using Callbacks<Schema<E>::Base, Base>::Callbacks;                           \
    ORVANE_ATTRIBUTES_##E(ORVANE_SKIP, RECORD_SETTABLE, RECORD_COLLECTION, ORVANE_SKIP) \
  };
// clang-format on

ORVANE_FOR_EACH_ENTITY_CLASS(RECORD_CLASS)

/// A reactor of class `E` that writes every callback into a journal, behind its label.
template <class E>
using Recorder = Callbacks<E, RecorderBase<E>>;

/// A recorder that is attached to `entity` and registered.
template <class E>
Kiv::Ptr<Recorder<E>> watch(Kiv::Ptr<E> const& entity, Journal& journal, std::string label = {}) {
  auto recorder = Kiv::make<Recorder<E>>(journal, std::move(label));
  recorder->notifierIs(entity);
  recorder->isRegisteredNotifieeIs(true);
  return recorder;
}

/// The same without keeping `entity` alive.
template <class E>
Kiv::Ptr<Recorder<E>> watchWeakly(Kiv::Ptr<E> const& entity, Journal& journal,
                                  std::string label = {}) {
  auto recorder = watch(entity, journal, std::move(label));
  recorder->isWeakReferenceIs(true);
  return recorder;
}

[[noreturn]] inline void fail() { throw std::runtime_error("a reactor's failure"); }

inline std::string failed(Kiv::AttributeId id) { return "failed " + std::to_string(id); }

}  // namespace Snmp::Testing
