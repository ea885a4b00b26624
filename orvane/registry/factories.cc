#include "orvane/model/classes.h"

namespace Snmp {

Kiv::Ptr<Config> configFactory(Kiv::Name name) { return Kiv::make<Config>(std::move(name)); }

Kiv::Ptr<SysConfig> sysConfigFactory(Kiv::Name name) {
  return Kiv::make<SysConfig>(std::move(name));
}

Kiv::Ptr<NetSnmpConfig> netSnmpConfigFactory(Kiv::Name name) {
  return Kiv::make<NetSnmpConfig>(std::move(name));
}

Kiv::Ptr<TestMib> testMibFactory(Kiv::Name name) { return Kiv::make<TestMib>(std::move(name)); }

Kiv::Ptr<Status> statusFactory(Kiv::Name name) { return Kiv::make<Status>(std::move(name)); }

Kiv::Ptr<Counters> countersFactory(Kiv::Name name) { return Kiv::make<Counters>(std::move(name)); }

}  // namespace Snmp
