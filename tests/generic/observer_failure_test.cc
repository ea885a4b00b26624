// No observer of a generic interface misses a change without knowing, and what its failure handler
// raises reaches the caller of the change.

#include <gmock/gmock.h>

#include <stdexcept>

#include "tests/generic/tool.h"
#include "tests/support/heap.h"

namespace Tool {
namespace {

using Support::Shortage;

constexpr Kiv::AttributeId viewId = 270;

/// What an observer does when it is told.
enum class Conduct { listens, raises, rethrows };

/// An observer that counts what it hears, and takes no memory as it does.
class Counting : public Kiv::GenericIf::Observer {
 public:
  Counting(Generic const& watched, Conduct conduct) : conduct_(conduct) {
    notifierIs(watched);
    isRegisteredNotifieeIs(true);
  }

  void onAttribute(Kiv::AttributeId id) override { onAttribute(id, nullptr); }
  void onAttribute(Kiv::AttributeId id, ConstGeneric const& /*key*/) override {
    ++(id == viewId ? told : strays);
    if (conduct_ != Conduct::listens) {
      throw std::runtime_error("refused");
    }
  }
  void onNotificationException(Kiv::AttributeId id) override {
    ++(id == viewId ? failures : strays);
    if (conduct_ == Conduct::rethrows) {
      throw;
    }
  }

  /// "told", "failed", "told, failed", or "not told".
  std::string outcome() const {
    if (told > 1 || failures > 1 || strays > 0) {
      return "told " + std::to_string(told) + " times, failed " + std::to_string(failures) +
             ", strays " + std::to_string(strays);
    }
    if (told == 0 && failures == 0) {
      return "not told";
    }
    return told == 0 ? "failed" : failures == 0 ? "told" : "told, failed";
  }

  int told = 0;
  int failures = 0;
  int strays = 0;

 private:
  Conduct conduct_;
};

/// A typed reactor, registered after the interface.
struct Typed : Snmp::Config::Notifiee {
  void onView(Kiv::Name /*name*/) override { ++told; }
  int told = 0;
};

/// A configuration, its interface with `observers` observers, of whom the first behaves as
/// `first` says, and a typed reactor behind them.
struct World {
  World(std::size_t observers, Conduct first, bool defers) {
    if (defers) {
      root->isDeferringIs(true);
    }
    for (std::size_t i = 0; i < observers; ++i) {
      watchers.push_back(Kiv::make<Counting>(root, i == 0 ? first : Conduct::listens));
    }
    typed->notifierIs(config);
    typed->isRegisteredNotifieeIs(true);
  }

  Kiv::Ptr<Snmp::Config> config = Snmp::configFactory("snmp");
  Kiv::Ptr<Kiv::GenericIfEntity> root = entityInterface(Kiv::wrap(config));
  std::vector<Kiv::Ptr<Counting>> watchers;
  Kiv::Ptr<Typed> typed = Kiv::make<Typed>();
  Generic const arguments = Kiv::argumentList(Kiv::Name("v"));
};

/// A new view, made through the typed API or, if `generic`, through the interface.
void makeView(World& world, bool generic) {
  if (generic) {
    world.root->attributeOp({viewId, Op::set}, nullptr, world.arguments);
  } else {
    world.config->viewIs("v");
  }
}

/// What the caller and each reactor saw of a new view, the first observer behaving as `first`.
Lines conduct(Conduct first, bool generic, bool defers) {
  World world(2, first, defers);
  std::string caller = "returned";
  try {
    makeView(world, generic);
    if (defers) {
      world.root->drainNotifications();
    }
  } catch (std::runtime_error const& error) {
    caller = std::string("raised: ") + error.what();
  }
  return {"caller " + caller, "first " + world.watchers[0]->outcome(),
          "second " + world.watchers[1]->outcome(), "typed " + std::to_string(world.typed->told)};
}

/// Makes a new view with `observers` observers, failing each allocation in turn: in the change if
/// it is told at once, else in the drain. Gives each way in which an outcome broke the rule: each
/// observer was told or heard of its failure, and the typed reactor heard of a view that was made.
Lines failEachAllocation(std::size_t observers, bool generic, bool defers) {
  Lines broken;
  std::size_t n = 0;
  for (bool struck = true; struck; ++n) {
    World world(observers, Conduct::listens, defers);
    if (defers) {
      makeView(world, generic);
    }
    Shortage shortage(Shortage::Kind::once, n);
    try {
      Shortage::Scope const scope(shortage);
      defers ? world.root->drainNotifications() : makeView(world, generic);
    } catch (std::bad_alloc const&) {
      EXPECT_TRUE(shortage.hasStruck());
    }
    struck = shortage.hasStruck();
    bool const made = world.config->view("v") != nullptr;
    bool fair = world.typed->told == (made ? 1 : 0);
    for (auto const& watcher : world.watchers) {
      fair &= made ? watcher->told + watcher->failures == 1 && watcher->strays == 0
                   : watcher->outcome() == "not told";
    }
    if (!fair) {
      broken.push_back("when allocation " + std::to_string(n) + " failed");
    }
  }
  if (n == 1) {
    broken.push_back("it took no memory");
  }
  return broken;
}

/// Where the change comes from, and when the observers hear of it.
struct Context {
  char const* name;
  bool generic;
  bool defers;
};

struct Case {
  char const* name;
  Lines (*run)(bool generic, bool defers);
  Lines expected;
};

TEST(GenericObservers, AreToldOrHearWhyNotAndWhatTheirHandlerRaisesReachesTheCaller) {
  Context const contexts[] = {
      {"a typed change, told at once", false, false},
      {"a generic change, told at once", true, false},
      {"a typed change, deferred", false, true},
      {"a generic change, deferred", true, true},
  };
  Case const cases[] = {
      {"an observer that raises",
       [](bool generic, bool defers) { return conduct(Conduct::raises, generic, defers); },
       {"caller returned", "first told, failed", "second told", "typed 1"}},
      {"an observer whose handler rethrows",
       [](bool generic, bool defers) { return conduct(Conduct::rethrows, generic, defers); },
       {"caller raised: refused", "first told, failed", "second not told", "typed 1"}},
      {"one observer, short of memory",
       [](bool generic, bool defers) { return failEachAllocation(1, generic, defers); },
       {}},
      {"nine observers, short of memory",
       [](bool generic, bool defers) { return failEachAllocation(9, generic, defers); },
       {}},
  };
  for (Context const& context : contexts) {
    for (Case const& each : cases) {
      SCOPED_TRACE(std::string(context.name) + ": " + each.name);
      EXPECT_THAT(each.run(context.generic, context.defers),
                  testing::ElementsAreArray(each.expected));
    }
  }
}

}  // namespace
}  // namespace Tool
