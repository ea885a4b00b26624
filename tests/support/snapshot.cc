#include "tests/support/snapshot.h"

#include "tests/support/visit.h"

namespace Support {
namespace {

using Snmp::Shape;

template <class T>
std::string text(T const& value) {
  using Kiv::valueToStrep;
  return std::string(valueToStrep(value).view());
}

/// Strings are taken as they are, since escaping the long ones would cost more than the test.
std::string text(Kiv::String8 const& value) { return "'" + std::string(value.view()) + "'"; }

template <class E>
void record(Snapshot& into, std::string const& path, E const& entity);

template <class Attr>
void recordCollection(Snapshot& into, std::string const& path, typename Attr::Owner const& owner) {
  into[path + ".size"] = text(Attr::map(owner).size());
  for (auto const& member : Attr::map(owner)) {
    std::string const memberPath = path + "[" + text(member->fwkKey()) + "]";
    if constexpr (Attr::ofEntities) {
      into[memberPath] = member->parent().ptr() == &owner ? "member" : "member without its parent";
      record(into, memberPath + ".", *member);
    } else {
      into[memberPath] = text(member->value());
    }
  }
}

template <class E>
void record(Snapshot& into, std::string const& path, E const& entity) {
  Snmp::forEach(Snmp::allAttributes<E>(), [&]<class Attr>(Attr) {
    std::string const here = path + Attr::name;
    if constexpr (Attr::shape == Shape::collection) {
      recordCollection<Attr>(into, here, entity);
    } else if constexpr (Kiv::isPtr<typename Attr::Type>) {
      auto const target = Attr::get(entity);
      into[here] = target ? text(target->name()) : "None";
      if (target) {
        record(into, here + ".", *target);
      }
    } else if constexpr (Attr::shape != Shape::function) {
      into[here] = text(Attr::get(entity));
    }
  });
}

std::string shortened(std::string const& text) {
  constexpr std::size_t limit = 120;
  return text.size() <= limit
             ? text
             : text.substr(0, limit) + "... (" + std::to_string(text.size()) + " bytes)";
}

}  // namespace

Snapshot snapshot(Kiv::Entity const& root) {
  Snapshot result;
  visitAsItsClass(root, [&](auto const& typed) { record(result, "", typed); });
  return result;
}

std::string difference(Snapshot const& expected, Snapshot const& actual) {
  if (expected == actual) {
    return {};
  }
  auto const shown = [](Snapshot const& snapshot, std::string const& path) {
    auto const found = snapshot.find(path);
    return found == snapshot.end() ? "nothing" : found->second;
  };
  Snapshot paths = expected;
  paths.insert(actual.begin(), actual.end());

  std::string lines;
  int linesLeft = 10;
  for (auto const& [path, unused] : paths) {
    if (shown(expected, path) != shown(actual, path) && linesLeft-- > 0) {
      lines += shortened(path) + ": expected " + shortened(shown(expected, path)) + ", found " +
               shortened(shown(actual, path)) + "\n";
    }
  }
  return lines;
}

}  // namespace Support
