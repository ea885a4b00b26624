// The library's 35 types: their accessors, what happens to them at load time, and their names in
// the section `.kiv.type`. All of it follows from the three lists below.

#include "orvane/generic/value_interface.h"
#include "orvane/registry/entity_type.h"
#include "orvane/registry/unit.h"
#include "orvane/types/records.h"
#include "orvane/types/scalars.h"

// In the order of registration, in which a type comes behind those that it refers to.
// clang-format off
#define ORVANE_UNIT_SnmpConfig(ENUM, CLASS) \
  ENUM(AuthType)                            \
  ENUM(PrivacyType)                         \
  ENUM(AuthLevel)                           \
  ENUM(ProtocolVersion)                     \
  ENUM(ViewType)                            \
  CLASS(ViewSubtree)                        \
  CLASS(View)                               \
  CLASS(GroupSpec)                          \
  CLASS(Group)                              \
  CLASS(UserBase)                           \
  CLASS(UserSpec)                           \
  CLASS(User)                               \
  CLASS(RemoteUserSpec)                     \
  CLASS(RemoteUser)                         \
  ENUM(NotificationType)                    \
  CLASS(NotificationSinkSpec)               \
  CLASS(NotificationSink)                   \
  CLASS(RemoteEngineIdSpec)                 \
  CLASS(RemoteEngineId)                     \
  ENUM(AccessType)                          \
  CLASS(Community)                          \
  ENUM(NotificationEnabled)                 \
  CLASS(SpecificNotificationConfig)         \
  CLASS(NotificationConfig)                 \
  CLASS(Extension)                          \
  CLASS(NotificationStatus)                 \
  CLASS(SysConfig)                          \
  CLASS(Config)                             \
  CLASS(NetSnmpConfig)                      \
  CLASS(TestMib)

#define ORVANE_UNIT_SnmpStatus(ENUM, CLASS) \
  CLASS(Counters)                           \
  CLASS(Status)

#define ORVANE_UNIT_SnmpTypes(ENUM, CLASS)  \
  CLASS(String)                             \
  CLASS(ObjectIdentifier)                   \
  ENUM(RowStatus)
// clang-format on

namespace Snmp {
namespace {

template <class T>
constinit Kiv::KivType* typeSlot = nullptr;

template <class T>
Kiv::KivType* newTypeObject() {
  if constexpr (Enumeration<T>) {
    return new Kiv::ValueType<EnumerationInterface<T>>(EnumerationOf<T>::list.typeName);
  } else if constexpr (Value<T>) {
    return new Kiv::ValueType<ValueInterface<T>>(T::typeName,
                                                 Scalar<T> ? Kiv::typeOf<Kiv::String8>() : nullptr);
  } else {
    return new EntityType<T>;
  }
}

template <class T>
void cacheDescriptors() {
  if constexpr (std::derived_from<T, Kiv::Entity>) {
    forEach(select(declaredAttributes<T>(), changes),
            []<class Attr>(Attr) { cachedDescriptor<Attr> = T::_fwkType()->attr(Attr::name); });
  }
}

#define ORVANE_TYPE_ENTRY(T) \
  TypeEntry{#T, sizeof(T), &typeSlot<T>, newTypeObject<T>, describe<T>, cacheDescriptors<T>},

constexpr std::array configTypes { ORVANE_UNIT_SnmpConfig(ORVANE_TYPE_ENTRY, ORVANE_TYPE_ENTRY) };
constexpr std::array statusTypes { ORVANE_UNIT_SnmpStatus(ORVANE_TYPE_ENTRY, ORVANE_TYPE_ENTRY) };
constexpr std::array scalarTypes { ORVANE_UNIT_SnmpTypes(ORVANE_TYPE_ENTRY, ORVANE_TYPE_ENTRY) };

constexpr std::array<std::span<TypeEntry const>, 3> unitTypes{configTypes, statusTypes,
                                                              scalarTypes};
constinit std::array units{Unit(unitTypes[0]), Unit(unitTypes[1]), Unit(unitTypes[2])};

[[maybe_unused]] bool const hasLoaded = (std::ranges::for_each(units, &Unit::load), true);

/// Once the library has loaded, one load and one test.
template <class T>
Kiv::KivType* typeObject() {
  for (std::size_t unit = 0; !typeSlot<T>; ++unit) {
    units.at(unit).typeObject(&typeSlot<T>);
  }
  return typeSlot<T>;
}

// The section lets a tool list a library's types without loading it: the full names, each ended by
// a zero byte, unit by unit and each unit last to first. A name too long for one block of 32 bytes
// begins on such a block, behind zero bytes.
constexpr std::size_t sectionAlignment = 32;

/// Gives the size, and fills `section` if it is not null.
constexpr std::size_t layOutSection(char* section) {
  constexpr std::string_view prefix = "Snmp::";
  std::size_t size = 0;
  for (std::span<TypeEntry const> const types : unitTypes) {
    for (auto type = types.rbegin(); type != types.rend(); ++type) {
      std::size_t const length = prefix.size() + type->name.size() + 1;
      if (length > sectionAlignment) {
        size = (size + sectionAlignment - 1) / sectionAlignment * sectionAlignment;
      }
      if (section) {
        std::ranges::copy(type->name, std::ranges::copy(prefix, section + size).out);
      }
      size += length;
    }
  }
  return size;
}

// Nothing refers to it, so `used` keeps it from the compiler and `retain` from the linker.
[[gnu::section(".kiv.type"), gnu::used,
  gnu::retain]] alignas(sectionAlignment) constinit auto typeNames = [] {
  std::array<char, layOutSection(nullptr)> section{};
  layOutSection(section.data());
  return section;
}();

}  // namespace

#define ORVANE_ENUM_ACCESSOR(T) \
  Kiv::KivType* _fwkType_##T() { return typeObject<T>(); }
#define ORVANE_CLASS_ACCESSOR(T) \
  Kiv::KivType* T::_fwkType() { return typeObject<T>(); }

ORVANE_UNIT_SnmpConfig(ORVANE_ENUM_ACCESSOR, ORVANE_CLASS_ACCESSOR)
ORVANE_UNIT_SnmpStatus(ORVANE_ENUM_ACCESSOR, ORVANE_CLASS_ACCESSOR)
ORVANE_UNIT_SnmpTypes(ORVANE_ENUM_ACCESSOR, ORVANE_CLASS_ACCESSOR)

}  // namespace Snmp
