// Each class's table of replicators, made from its attribute list when the library is compiled.

#include "orvane/attrlog/adapters.h"

#include "orvane/attrlog/collection_replicator.h"
#include "orvane/attrlog/scalar_replicator.h"
#include "orvane/attrlog/string_replicator.h"

namespace Snmp {
namespace {

using Kiv::Ptr;
using Kiv::NboAttrLog::Out;

// Gives each attribute one constant replicator, whose address the tables below share. The branches
// return different types, which `auto` accepts only because `if constexpr` discards those not
// taken.
template <class Attr>
constexpr auto replicatorOf = [] {
  // Tested before strings because a collection's `Type` is that of its content: a collection of
  // strings would otherwise be taken for a string.
  if constexpr (Attr::shape == Shape::collection) {
    return CollectionReplicatorOf<Attr>();
  } else if constexpr (std::same_as<typename Attr::Type, Kiv::String8>) {
    return StringReplicator(Attr());
  } else {
    return ScalarReplicator<Attr>();
  }
}();

// Entry i goes with entry i of `replicatedIdsOf`, since both filter the same list by `changes`;
// `positionsOf` relies on that.
template <class E>
constexpr auto replicatorsOf = std::apply(
    []<class... Attrs>(Attrs...) {
      static_assert(sizeof...(Attrs) <= FlowRecord::maxAttributes);
      return std::array<Replicator const*, sizeof...(Attrs)>{&replicatorOf<Attrs>...};
    },
    select(allAttributes<E>(), changes));

/// The identifiers of `E`'s replicators, in their order.
template <class E>
constexpr auto replicatedIdsOf = std::apply(
    []<class... Attrs>(Attrs...) {
      return std::array<Kiv::AttributeId, sizeof...(Attrs)>{Attrs::id...};
    },
    select(allAttributes<E>(), changes));

template <class E>
constexpr Kiv::AttributeId firstIdOf = replicatedIdsOf<E>.empty() ? 0 : replicatedIdsOf<E>.front();

/// The table of `AdapterClass::positions`.
template <class E>
constexpr auto positionsOf = [] {
  constexpr auto& ids = replicatedIdsOf<E>;
  // Equal neighbours fail as well as descending ones. The table's size comes from the last
  // identifier: 258, 260, 259 would give two entries, while 260 belongs at index 2.
  static_assert(std::ranges::adjacent_find(ids, std::ranges::greater_equal()) == ids.end(),
                "the replicators go by ascending identifier");
  static_assert(ids.size() < AdapterClass::notReplicated);
  // One entry for each identifier from first to last, gaps included: 258, 259 and 262 give five,
  // holding 0, 1, two gap markers and 2.
  std::array<Kiv::U8, ids.empty() ? 0 : ids.back() - ids.front() + 1> positions{};
  // Zero is a valid position, so a gap left at its initial value would point to the first
  // replicator.
  std::ranges::fill(positions, AdapterClass::notReplicated);
  for (std::size_t position = 0; position < ids.size(); ++position) {
    positions[static_cast<std::size_t>(ids[position] - firstIdOf<E>)] =
        static_cast<Kiv::U8>(position);
  }
  return positions;
}();

/// Whether an attribute is a collection of member entities.
inline constexpr auto holdsMembers = [](auto attribute) {
  if constexpr (decltype(attribute)::shape == Shape::collection) {
    return decltype(attribute)::ofEntities;
  } else {
    return false;
  }
};

template <class E>
constexpr auto memberCollectionsOf = std::apply(
    []<class... Attrs>(Attrs...) {
      return std::array<CollectionReplicator const*, sizeof...(Attrs)>{&replicatorOf<Attrs>...};
    },
    select(allAttributes<E>(), holdsMembers));

template <class E>
constexpr AdapterClass adapterClass{
    .replicators = replicatorsOf<E>,
    .positions = positionsOf<E>,
    .firstId = firstIdOf<E>,
    .memberCollections = memberCollectionsOf<E>,
    .type = &E::_fwkType,
    .isInstance =
        [](Kiv::StreamAdapter const& adapter) {
          // Also true for the adapter of a class derived from `E`, since adapters inherit as their
          // entities do.
          return dynamic_cast<typename E::KivNboAttrLogSa const*>(&adapter) != nullptr;
        },
    .newAdapter = [](Kiv::ReactorFlags flags, Kiv::Entity& entity, Ptr<Out> const& out,
                     Kiv::PtrInterface* channel) -> Ptr<StateAdapter> {
      // The cast is unchecked, so the entity must be an `E`. The adapter's constructor ignores the
      // 1.
      return Kiv::make<typename E::KivNboAttrLogSa>(flags, static_cast<E*>(&entity), 1U, out,
                                                    channel);
    },
    .newRelay = []() -> Ptr<Kiv::PtrInterface::NotifieeConst> { return Kiv::make<RelayOf<E>>(); },
    .writeConstructorArguments =
        [](Ptr<Out> const& out, Kiv::Entity const& entity) {
          // The order is part of the message: `receiveMember` reads the arguments back as a tuple
          // and takes the first as the key.
          forEach(constructorArguments<E>(),
                  [&](auto argument) { out << argument.get(static_cast<E const&>(entity)); });
        },
};

}  // namespace

// The way to the constant above from other source files, which cannot name it in its unnamed
// namespace. They link against the explicit instantiations that the macro below makes, one for
// each listed class.
template <class E>
AdapterClass const& adapterClassOf() {
  return adapterClass<E>;
}

#define ORVANE_DEFINE_LOG_HOOKS(Class)                                                      \
  template AdapterClass const& adapterClassOf<Class>();                                     \
  Kiv::ValidPtr<Kiv::Entity::KivNboAttrLogSa> Class::kivNboAttrLogSaIs(                     \
      Kiv::ReactorFlags flags, Kiv::U32, Ptr<Out> const& out, Kiv::PtrInterface* channel) { \
    return StateAdapter::findOrMake(adapterClass<Class>, *this, flags, out, channel);       \
  }

ORVANE_FOR_EACH_ENTITY_CLASS(ORVANE_DEFINE_LOG_HOOKS)

}  // namespace Snmp
