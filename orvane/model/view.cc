#include "orvane/model/view.h"

#include "orvane/model/view_attributes.h"

namespace Snmp {

ORVANE_DEFINE_ENTITY(View);

void View::subtreeIs(ViewSubtree const& subtree) {
  collection<Attr::SubtreeAttr>(*this, subtree_).valueIs(subtree.fwkKey(), subtree);
}

Kiv::Ptr<View::KivSubtree> View::newSubtree(ViewSubtree const& subtree) {
  return subtree_.newEntry(subtree.fwkKey(), subtree);
}

}  // namespace Snmp
