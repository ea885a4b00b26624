/*
 * Flattens an entity tree into text by path, and compares two such maps. `record` and
 * `recordCollection` call each other down through members and referenced entities, each adding its
 * part to the path, so a difference names the exact spot.
 */
#include "tests/support/snapshot.h"

#include "tests/support/visit.h"

namespace Support {
namespace {

using Snmp::Shape;

// Declared ahead because `recordCollection` needs it for members that are entities.
template <class E>
void record(Snapshot& into, std::string const& path, E const& entity);

template <class Attr>
void recordCollection(Snapshot& into, std::string const& path, typename Attr::Owner const& owner) {
  into[path + ".size"] = shown(Attr::map(owner).size());
  for (auto const& member : Attr::map(owner)) {
    std::string const memberPath = path + "[" + shown(member->fwkKey()) + "]";
    if constexpr (Attr::ofEntities) {
      // The entry also shows a member whose parent pointer does not lead back to the collection's
      // owner.
      into[memberPath] = member->parent().ptr() == &owner ? "member" : "member without its parent";
      record(into, memberPath + ".", *member);
    } else {
      into[memberPath] = shown(member->value());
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
      into[here] = target ? shown(target->name()) : "None";
      if (target) {
        // Follows the reference without noting where it has been, so references must not form a
        // cycle.
        record(into, here + ".", *target);
      }
    } else if constexpr (Attr::shape != Shape::function) {
      // Attributes of function shape have no value to read and are left out.
      into[here] = shown(Attr::get(entity));
    }
  });
}

std::string shortened(std::string const& text) {
  constexpr std::size_t limit = 120;
  // A text of 130 bytes becomes its first 120 followed by "... (130 bytes)".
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

std::string valueAt(Snapshot const& snapshot, std::string const& path) {
  auto const found = snapshot.find(path);
  // Strings are stored in quotes, so a string attribute with this very text still reads
  // differently from a missing path.
  return found == snapshot.end() ? "nothing" : found->second;
}

std::vector<std::string> differingPaths(Snapshot const& expected, Snapshot const& actual) {
  Snapshot paths = expected;
  // Makes the union of the paths. `insert` keeps the entries already there, which does not matter,
  // as only the keys are used.
  paths.insert(actual.begin(), actual.end());
  std::vector<std::string> differing;
  for (auto const& [path, unused] : paths) {
    if (valueAt(expected, path) != valueAt(actual, path)) {
      differing.push_back(path);
    }
  }
  return differing;
}

std::string difference(Snapshot const& expected, Snapshot const& actual) {
  if (expected == actual) {
    return {};
  }
  std::string lines;
  int linesLeft = 10;
  for (std::string const& path : differingPaths(expected, actual)) {
    // Paths beyond the tenth are passed over without a note.
    if (linesLeft-- > 0) {
      lines += shortened(path) + ": expected " + shortened(valueAt(expected, path)) + ", found " +
               shortened(valueAt(actual, path)) + "\n";
    }
  }
  return lines;
}

}  // namespace Support
