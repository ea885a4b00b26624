// Switches flags through the address of a setter and through a lambda.

#include <orvane/orvane.h>

#include <functional>
#include <iostream>

int main() {
  auto config = Snmp::configFactory("snmp");

  using FlagSetter = void (Snmp::Config::*)(bool);
  FlagSetter const enable = &Snmp::Config::serviceEnabledIs;
  std::invoke(enable, *config, true);

  auto const serveVrf = [&config](bool serve) { config->vrfIs(L3::VrfName("blue"), serve); };
  serveVrf(true);

  std::cout << std::boolalpha << "serviceEnabled " << config->serviceEnabled() << ", vrf blue "
            << config->vrf(L3::VrfName("blue")) << '\n';
}
