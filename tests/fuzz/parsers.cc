/*
 * Builds the table of types that the text fuzzer reads, each paired with a comparison of its
 * values, and runs a single parser on a text. The table is checked against the introspection
 * registry when it is first asked for, so a registered type that is not listed stops the process.
 */
#include "tests/fuzz/parsers.h"

#include <algorithm>
#include <cmath>

#include "orvane/model/classes.h"
#include "tests/fuzz/finding.h"
#include "tests/support/sample.h"

namespace Fuzz {
namespace {

template <class T>
bool areEqual(Kiv::GenericIf const& a, Kiv::GenericIf const& b) {
  T const first = Kiv::unwrap<T>(a);
  T const second = Kiv::unwrap<T>(b);
  if constexpr (std::floating_point<T>) {
    // NaN counts as equal to NaN here, or its text would be reported as not giving it back.
    return first == second || (std::isnan(first) && std::isnan(second));
  } else {
    return first == second;
  }
}

template <class... Types>
void add(std::vector<Parser>& parsers) {
  (parsers.push_back({Kiv::typeOf<Types>(), areEqual<Types>}), ...);
}

std::vector<Parser> listParsers() {
  using namespace Snmp;
  std::vector<Parser> all;
  // An input's first byte, modulo the table's size, selects the parser, so reordering or inserting
  // types changes what stored inputs mean.
  add<bool, Kiv::U16, Kiv::U32, Kiv::S32, Kiv::U64, double, Kiv::String8, Kiv::Name>(all);
  add<L3::VrfName, Trelm::IntfId, String, ObjectIdentifier>(all);
  add<AuthType, PrivacyType, AuthLevel, ProtocolVersion, ViewType, NotificationType, AccessType,
      NotificationEnabled, RowStatus>(all);
  add<GroupSpec, UserSpec, RemoteUserSpec, NotificationSinkSpec, RemoteEngineIdSpec, ViewSubtree,
      RemoteEngineId, Extension, NotificationStatus>(all);
#define ADD_REFERENCE(Class) add<Kiv::Ptr<Class const>>(all);
  ORVANE_FOR_EACH_ENTITY_CLASS(ADD_REFERENCE)
#undef ADD_REFERENCE

  for (auto const& registered : Kiv::IntrospectionReactor::global()->registrations()) {
    if (std::none_of(all.begin(), all.end(), [&](Parser p) { return p.type == registered.type; })) {
      finding("a registered type is not fuzzed", registered.type->fullName());
    }
  }
  return all;
}

}  // namespace

std::span<Parser const> parsers() {
  static std::vector<Parser> const all = listParsers();
  return all;
}

Kiv::Ptr<Kiv::GenericIf> parse(Parser const& parser, Kiv::String8 const& text) {
  // Only a `RangeException` counts as a refusal; any other exception leaves this function.
  try {
    return parser.type->genericIf(text, true);
  } catch (Kiv::RangeException const& error) {
    if (error.message().empty()) {
      finding("a refusal does not say what is wrong");
    }
    return nullptr;
  }
}

std::vector<Kiv::String8> const& livingReferences() {
  // Static, so that the entities named by the references outlive the call.
  static auto const config = Support::sampleConfig();
  static std::vector<Kiv::String8> const references = {
      Kiv::wrap(config)->strRep(),
      Kiv::wrap(config->sysConfig())->strRep(),
      Kiv::wrap(config->view("system"))->strRep(),
      Kiv::wrap(config->user({"alice", Snmp::v3}))->strRep(),
  };
  return references;
}

}  // namespace Fuzz
