#include "orvane/types/value.h"

namespace Snmp {

FieldParser::FieldParser(Kiv::TextPosition& pos, Kiv::TextPosition const& end, char const* typeName)
    : pos_(pos), end_(end), typeName_(typeName) {
  Kiv::String8 const quotedName = Kiv::format(" 'Snmp::%s'", typeName);
  for (char const* const token : {" Value", " (", quotedName.charPtr(), " ,", " **", " {"}) {
    Kiv::needString(pos, end, token);
  }
}

bool FieldParser::nextField() {
  Kiv::needString(pos_, end_, " ");
  if (Kiv::textBetween(pos_, end_).empty()) {
    Kiv::throwRangeException(Kiv::format("premature end of value type %s", typeName_));
  }
  if (Kiv::skipString(pos_, end_, "} ")) {
    Kiv::needString(pos_, end_, ") ");
    return false;
  }
  if (!std::exchange(isFirst_, false)) {
    Kiv::needString(pos_, end_, ", ");
  }
  fieldName_ = Kiv::sequenceToValue(pos_, end_, &fieldName_);
  Kiv::needString(pos_, end_, " : ");
  return true;
}

void FieldParser::throwNoSuchField() const {
  Kiv::throwRangeException(Kiv::format("%s has no such attribute: ", typeName_) + fieldName_);
}

}  // namespace Snmp
