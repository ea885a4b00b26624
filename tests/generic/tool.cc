/*
 * Turns operations on generic interfaces, and the exceptions they raise, into strings that a test
 * can compare. An operation goes through attributeOp, by name in apply or by number in
 * expectOutcomes, and outcome makes one line of its result or failure. A Watcher registers itself
 * when built and gathers lines until heard() takes them.
 */
#include "tests/generic/tool.h"

#include <gtest/gtest.h>

namespace Tool {
namespace {

std::string kindOf(Kiv::Exception const& error) {
  using E = Kiv::Exception;
  // The order counts: an error that has several of these ids is named after the first one listed.
  for (auto const& [id, kind] : {std::pair{E::constId, "Const"},
                                 {E::badIndexAttrId, "BadIndex"},
                                 {E::typeId, "Type"},
                                 {E::unknownAttrId, "UnknownAttr"},
                                 {E::unknownArgId, "UnknownArg"},
                                 {E::rangeId, "Range"},
                                 {E::nameInUseId, "NameInUse"},
                                 {E::internalId, "Internal"}}) {
    if (error.ids().has(id)) {
      return kind;
    }
  }
  return "Other";
}

}  // namespace

std::string text(ConstGeneric const& generic) {
  return generic ? std::string(generic->strRep().view()) : "null";
}

std::string outcome(std::function<ConstGeneric()> const& action) {
  try {
    return text(action());
  } catch (Kiv::OpNotSupportedException const& error) {
    return "OpNotSupported: " + std::string(error.what()) + " " + std::to_string(error.opId());
  } catch (Kiv::Exception const& error) {
    return kindOf(error) + ": " + error.what();
  }
}

Generic apply(Generic const& target, Kiv::String8 const& attribute, Kiv::U32 opId,
              ConstGeneric const& index, Generic const& value) {
  // The lookup of the name can raise as well, so an unknown attribute fails before any operation
  // starts.
  return target->attributeOp({target->attributeId(attribute), opId}, index, value);
}

void expectOutcomes(std::initializer_list<Case> cases) {
  for (Case const& c : cases) {
    auto const perform = [&] { return c.target->attributeOp({c.id, c.opId}, c.index, c.value); };
    EXPECT_EQ(outcome(perform), c.expected)
        << "operation " << c.opId << " on attribute " << c.id << " of " << text(c.target)
        << " with index " << text(c.index) << " and value " << text(c.value);
  }
}

Kiv::Ptr<Kiv::GenericIfEntity> entityInterface(Generic const& generic) {
  return Kiv::dynamicCast<Kiv::GenericIfEntity>(generic);
}

Watcher::Watcher(Generic const& watched) {
  notifierIs(watched);
  isRegisteredNotifieeIs(true);
}

void Watcher::onAttribute(Kiv::AttributeId id, ConstGeneric const& key) {
  std::string const name(notifier()->attributeString(id).view());
  heard_.push_back(key ? name + "[" + text(key) + "]" : name);
  lastKey = key;
  // Emptied before the action runs, so that a change made by the action, which comes back here,
  // does not run it again. The action may also set a new one.
  if (auto const action = std::exchange(thenOnce, nullptr)) {
    action();
  }
}

}  // namespace Tool
