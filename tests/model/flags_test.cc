// Every setter of a flag takes a bool and refuses a pointer, which C++ would quietly make true.
// The checks are made by the compiler: this file builds only if they hold.

#include "orvane/model/classes.h"

namespace Snmp::Testing {
namespace {

/// Whether `set(entity, value)` takes a bool variable and `false`, and refuses the text "false".
template <class E, class Set>
constexpr bool takesOnlyFlags() {
  bool const takesFlags = requires(Set set, E & entity, bool flag) {
    set(entity, flag);
    set(entity, false);
  };
  bool const takesText = requires(Set set, E & entity) { set(entity, "false"); };
  return takesFlags && !takesText;
}

/// A call of a setter that a wrong value makes fail to match, rather than fail to compile.
#define FLAG_SETTER(call) decltype([](auto& entity, auto&& value) -> decltype(entity.call) {})

static_assert(takesOnlyFlags<Config, FLAG_SETTER(serviceEnabledIs(value))>());
static_assert(takesOnlyFlags<Config, FLAG_SETTER(vrfIs(L3::VrfName("blue"), value))>());
static_assert(takesOnlyFlags<NotificationConfig, FLAG_SETTER(enabledDefaultIs(value))>());
static_assert(takesOnlyFlags<SpecificNotificationConfig, FLAG_SETTER(enabledDefaultIs(value))>());
static_assert(takesOnlyFlags<Status, FLAG_SETTER(coldStartIs(value))>());
static_assert(takesOnlyFlags<Status, FLAG_SETTER(initializedIs(value))>());

// The check can fail: the framework's own setter of a flag still takes "false" as true.
static_assert(!takesOnlyFlags<Config, FLAG_SETTER(isNondestructingIs(value))>());

}  // namespace
}  // namespace Snmp::Testing
