#pragma once

#include <span>

#include "orvane/registry/describe.h"

namespace Snmp {

/// What the registry needs of one type, with the type erased.
struct TypeEntry {
  std::string_view name;
  Kiv::U32 size;
  Kiv::KivType** slot;  ///< where its type object is kept, once there is one
  Kiv::KivType* (*newTypeObject)();
  void (*describe)(TypeDescription& description);
  void (*cacheDescriptors)();
};

/// A group of types that are registered together, at most once. Nothing here takes a lock: it all
/// happens on the thread that loads the library, and is only read afterwards.
class KIV_HIDDEN Unit {
 public:
  /// `types` is in the order of registration.
  explicit constexpr Unit(std::span<TypeEntry const> types) noexcept : types_(types) {}

  /// Makes every type object, files it in the type tree, caches the descriptors, and registers.
  void load();

  /// Fills `slot` with its type object; null if the type is in another unit. The first type to be
  /// asked for sets off the registration.
  Kiv::KivType* typeObject(Kiv::KivType** slot);

 private:
  /// Registers the unit, if it has not been and the introspection reactor is active.
  void kivInit();

  std::span<TypeEntry const> types_;
  bool hasRegistered_ = false;
};

}  // namespace Snmp
