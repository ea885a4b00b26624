#include <orvane/orvane.h>

#include <iostream>

struct Audit : Snmp::Config::Notifiee {
  void onView(Kiv::Name name) override { std::cout << "view " << name << " changed\n"; }
};

int main() {
  auto config = Snmp::configFactory("snmp");
  auto audit = Kiv::make<Audit>();  // a Ptr that holds the only reference
  audit->notifierIs(config);
  audit->isRegisteredNotifieeIs(true);

  config->viewIs("system")->subtreeIs({"1.3.6.1.2.1.1", Snmp::included});
  for (auto const& view : config->viewMap()) {
    std::cout << view->viewName() << ": " << view->subtreeMap().size() << " subtrees\n";
  }
  for (auto it = config->viewMap().begin(); it; ++it) {
    config->viewDel(it);  // it stays on the member that it removed, and ++it walks on
  }
}
