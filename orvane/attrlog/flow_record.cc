/*
 * Marks what a new flow-out owes from its start identifier on, and tells whether anything is left
 * to write.
 */
#include "orvane/attrlog/flow_record.h"

namespace Snmp {

FlowRecord::FlowRecord(Kiv::StreamAdapter& adapter, AdapterClass const& adapterClass,
                       Kiv::ConnectDesc const& connectDesc, Kiv::AttributeId start) noexcept
    : FlowOut(adapter, connectDesc, start) {
  for (Replicator const* const attribute : adapterClass.replicators) {
    // Unsigned, so a start of -1 becomes 4294967295 and no smaller identifier is due.
    isDueIs(attribute->position(),
            static_cast<Kiv::U32>(start) <= static_cast<Kiv::U32>(attribute->id()));
  }
}

// A key entered with a false flag counts too.
bool FlowRecord::hasDirtyAttributes() const {
  return due_.any() || FlowOut::hasDirtyAttributes() || !dirtyKeys_.empty();
}

}  // namespace Snmp
