// What a tool does with generic interfaces, with its results as text.

#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "orvane/orvane.h"

namespace Tool {

using Generic = Kiv::Ptr<Kiv::GenericIf>;
using ConstGeneric = Kiv::Ptr<Kiv::GenericIf const>;
using Op = Kiv::GenericIf::AttributeOp;
using Lines = std::vector<std::string>;

inline constexpr char const* constRefusal = "Const: attempting to modify a const instance";
inline constexpr char const* notAList = "Type: Kiv::GenericIf::List_";

/// The text form, or "null".
std::string text(ConstGeneric const& generic);

/// The text of what `action` gives, or of what it raises: "Type: name", "OpNotSupported: view 4".
std::string outcome(std::function<ConstGeneric()> const& action);

Generic apply(Generic const& target, Kiv::String8 const& attribute, Kiv::U32 opId,
              ConstGeneric const& index = nullptr, Generic const& value = nullptr);

inline Generic get(Generic const& target, Kiv::String8 const& attribute,
                   ConstGeneric const& index = nullptr) {
  return apply(target, attribute, Op::get, index);
}

inline Generic set(Generic const& target, Kiv::String8 const& attribute, Generic const& value) {
  return apply(target, attribute, Op::set, nullptr, value);
}

/// One operation and its expected `outcome`.
struct Case {
  Generic target;
  Kiv::AttributeId id;
  Kiv::U32 opId;
  ConstGeneric index;
  Generic value;
  std::string expected;
};

/// Performs the cases in order.
void expectOutcomes(std::initializer_list<Case> cases);

Kiv::Ptr<Kiv::GenericIfEntity> entityInterface(Generic const& generic);

/// An observer that notes what it hears: "contact", "view['a']".
class Watcher : public Kiv::GenericIf::Observer {
 public:
  explicit Watcher(Generic const& watched);

  /// What it has heard since the last call.
  Lines heard() { return std::exchange(heard_, {}); }

  void onAttribute(Kiv::AttributeId id) override { onAttribute(id, nullptr); }
  void onAttribute(Kiv::AttributeId id, ConstGeneric const& key) override;

  /// Runs once, after the next change has been noted.
  std::function<void()> thenOnce;
  ConstGeneric lastKey;

 private:
  Lines heard_;
};

}  // namespace Tool
