/*
 * Gets the typed list out of a generic value, prints it and reports arguments left unread.
 */
#include "orvane/framework/reflect/argument_list.h"

#include <string>

namespace Kiv {
namespace {

constexpr char const* listClassName = "Kiv::GenericIf::List_";

GenericIf::List const& listOf(GenericIf const* arguments) {
  auto const* const list = dynamic_cast<GenericIf::List_ const*>(arguments);
  if (!list) {
    GenericIf::throwTypeException(listClassName);
  }
  return list->list();
}

}  // namespace

String8 GenericIf::List_::strRep() const {
  std::string text = "[";
  for (Ptr<GenericIf> const& argument : list_) {
    // Size 1 is the bracket alone, so the first argument gets no comma: an empty list gives [] and
    // one null gives [None].
    text += text.size() > 1 ? ", " : "";
    text += argument ? argument->strRep().view() : "None";
  }
  return text += ']';
}

void const* GenericIf::List_::voidPtrIs(KivType const* type) const {
  if (type != List::_fwkType()) {
    throwTypeException(listClassName);
  }
  return &list_;
}

// Null fails like a wrong type, as dynamic_cast gives null for both; arguments_ keeps the list
// alive while next_ walks it.
ArgumentReader::ArgumentReader(GenericIf const* arguments)
    : arguments_(arguments), next_(&listOf(arguments)) {}

void ArgumentReader::finish(char const* callee) const {
  if (!atEnd()) {
    GenericIf::throwUnknownArgException(callee);
  }
}

}  // namespace Kiv
