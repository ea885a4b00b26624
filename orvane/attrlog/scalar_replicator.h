#pragma once

#include "orvane/attrlog/state_adapter.h"
#include "orvane/types/enumeration.h"

namespace Snmp {

/// An attribute that always fits in one message: a number, a flag, an enumeration, a reference.
template <class Attr>
class KIV_HIDDEN ScalarReplicator final : public Replicator {
  using Owner = typename Attr::Owner;
  using T = typename Attr::Type;

 public:
  constexpr ScalarReplicator() noexcept : Replicator(Attr(), Kind::scalar) {}

  bool serialize(StateAdapter& adapter) const override {
    if (auto const verdict = adapter.admit(*this); verdict != StateAdapter::Verdict::send) {
      return verdict == StateAdapter::Verdict::nothingToSend;
    }
    bool const isWritten = adapter.mayWriteNow(Attr::id) && write(adapter);
    if (FlowRecord* const flow = adapter.flowRecord()) {
      flow->isDueIs(position(), !isWritten);
    }
    return isWritten;
  }

  void receive(StateAdapter& adapter, Incoming const& message) const override {
    T value = read(adapter, message);
    if (message.resends) {
      serialize(adapter);
    } else {
      Attr::set(static_cast<Owner&>(message.entity), std::move(value));
    }
  }

 private:
  static bool write(StateAdapter& adapter) {
    T const value = Attr::get(*static_cast<Owner const*>(adapter.kivNotifierEntity()));
    auto const header = Kiv::NboAttrLog::MsgHeader::forValue<T>(adapter.nameAtPeer(), Attr::id);
    if constexpr (Kiv::isPtr<T>) {
      // Asking for the identifier may announce the entity, and must precede our own header.
      auto const out = adapter.nboAttrLogOut();
      return adapter.tryToWrite(Attr::id, [&] {
        writeMessage(out, header, value ? value->entityId(out) : Kiv::EntityId::none());
      });
    } else {
      writeMessage(adapter.nboAttrLogOut(), header, value);
      return true;
    }
  }

  static T read(StateAdapter const& adapter, Incoming const& message) {
    if constexpr (Enumeration<T>) {
      // A newer peer may know more enumerators. Keeping its number keeps the replica equal.
      Kiv::S32 const number = message.in.nextS32();
      if (!EnumerationOf<T>::list.contains(number)) {
        message.demuxer.unknownEnumsInc(1);
      }
      return static_cast<T>(number);
    } else {
      T value = Kiv::NboAttrLog::next<T>(message.in);
      if constexpr (Kiv::isPtr<T>) {
        adapter.channelModeIs(Kiv::MsgChannel::Mode::receiving);
      }
      return value;
    }
  }
};

}  // namespace Snmp
