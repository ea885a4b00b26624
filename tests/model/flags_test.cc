// Every setter of a flag, and every other bool argument of the model, takes a bool and refuses a
// pointer, which C++ would quietly make true. The checks are made by the compiler: this file builds
// only if they hold.

#include "orvane/model/classes.h"

namespace Snmp::Testing {
namespace {

/// Whether `set(object, value)` takes a bool variable and `false`, and refuses the text "false".
template <class T, class Set>
constexpr bool takesOnlyFlags() {
  bool const takesFlags = requires(Set set, T & object, bool flag) {
    set(object, flag);
    set(object, false);
  };
  bool const takesText = requires(Set set, T & object) { set(object, "false"); };
  return takesFlags && !takesText;
}

/// A call of a setter that a wrong value makes fail to match, rather than fail to compile.
#define FLAG_SETTER(call) decltype([](auto& object, auto&& value) -> decltype(object.call) {})

// The settable flags and the collection of flags, in the order of the classes.
static_assert(takesOnlyFlags<SpecificNotificationConfig, FLAG_SETTER(enabledDefaultIs(value))>());
static_assert(takesOnlyFlags<NotificationConfig, FLAG_SETTER(enabledDefaultIs(value))>());
static_assert(takesOnlyFlags<Status, FLAG_SETTER(coldStartIs(value))>());
static_assert(takesOnlyFlags<Status, FLAG_SETTER(initializedIs(value))>());
static_assert(takesOnlyFlags<Config, FLAG_SETTER(serviceEnabledIs(value))>());
static_assert(takesOnlyFlags<Config, FLAG_SETTER(vrfIs(L3::VrfName("blue"), value))>());
static_assert(takesOnlyFlags<Config, FLAG_SETTER(newVrf(L3::VrfName("blue"), value))>());

// The framework's flag of every entity, through the base and through a class of the model.
static_assert(takesOnlyFlags<Kiv::PtrInterface, FLAG_SETTER(isNondestructingIs(value))>());
static_assert(takesOnlyFlags<Kiv::Entity, FLAG_SETTER(isNondestructingIs(value))>());
static_assert(takesOnlyFlags<Config, FLAG_SETTER(isNondestructingIs(value))>());

// The values' flags.
static_assert(takesOnlyFlags<Extension, FLAG_SETTER(oneShotIs(value))>());
static_assert(takesOnlyFlags<NotificationStatus,
                             decltype([](auto& /*object*/, auto&& value)
                                          -> decltype(NotificationStatus(value, "reason")) {})>());

/// How many of `E`'s own attributes hold flags.
template <class E>
constexpr int flagAttributes() {
  int count = 0;
  forEach(Schema<E>::attributes(), [&](auto attribute) {
    count += changes(attribute) && std::same_as<typename decltype(attribute)::Type, bool>;
  });
  return count;
}

// Each one's setter is checked above; a new one needs a line there.
#define FLAG_ATTRIBUTES(E) +flagAttributes<E>()
static_assert(0 ORVANE_FOR_EACH_ENTITY_CLASS(FLAG_ATTRIBUTES) == 6);

// The check can fail: a setter with no guard takes "false" as true.
struct Unguarded {
  void flagIs(bool /*flag*/) {}
};
static_assert(!takesOnlyFlags<Unguarded, FLAG_SETTER(flagIs(value))>());

}  // namespace
}  // namespace Snmp::Testing
