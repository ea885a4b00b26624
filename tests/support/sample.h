#pragma once

#include "orvane/orvane.h"

namespace Support {

/// A configuration named "snmp" with a `sysConfig` and at least one member in every collection.
/// Every secret in it contains "s3cret".
Kiv::Ptr<Snmp::Config> sampleConfig();

}  // namespace Support
