// No observer of a generic interface misses a change without knowing, and what its failure handler
// raises reaches the caller of the change.

#include <gmock/gmock.h>

#include <array>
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

/// What the first observer does as it hears of a change, the first time.
enum class Act {
  nothing,
  letGoOfItself,
  unregisterItself,
  unregisterNext,
  detachNext,
  reregisterNext,
  dropNextAndChange,  ///< drops the next one's only owner, then sets the location
};

constexpr Kiv::AttributeId locationId = 264;

/// Observers of a configuration's interface, each noting in the world's table what it hears, and
/// the first one acting as `act` says. Nothing here takes memory once it is made.
struct Audience {
  /// An observer that notes how often it hears of each attribute, told or failed.
  class Witness : public Kiv::GenericIf::Observer {
   public:
    Witness(Audience& audience, std::size_t index) : audience_(audience), index_(index) {}

    void onAttribute(Kiv::AttributeId id) override { hear(id); }
    void onAttribute(Kiv::AttributeId id, ConstGeneric const& /*key*/) override { hear(id); }
    void onNotificationException(Kiv::AttributeId id) override { hear(id); }

   private:
    void hear(Kiv::AttributeId id) {
      ++audience_.heard.at(index_)[id == locationId ? 1 : 0];
      if (index_ == 0 && std::exchange(audience_.pending, false)) {
        audience_.perform();
      }
    }

    Audience& audience_;
    std::size_t index_;
  };

  Audience(std::size_t size, Act acts) : act(acts), heard(size) {
    config->viewIs("a");
    for (std::size_t i = 0; i < size; ++i) {
      observers.push_back(Kiv::make<Witness>(*this, i));
      observers.back()->notifierIs(root);
      observers.back()->isRegisteredNotifieeIs(true);
    }
  }

  void perform() {
    Witness* const next = observers.size() > 1 ? observers[1].ptr() : nullptr;  // not a hold
    switch (act) {
      case Act::nothing: break;
      case Act::letGoOfItself: observers[0] = nullptr; break;
      case Act::unregisterItself: observers[0]->isRegisteredNotifieeIs(false); break;
      case Act::unregisterNext:
        if (next) {
          next->isRegisteredNotifieeIs(false);
        }
        break;
      case Act::detachNext:
        if (next) {
          next->notifierIs(nullptr);
        }
        break;
      case Act::reregisterNext:
        if (next) {
          next->isRegisteredNotifieeIs(false);
          next->isRegisteredNotifieeIs(true);
        }
        break;
      case Act::dropNextAndChange:
        if (next) {
          observers[1] = nullptr;
        }
        config->locationIs(lab);
        break;
    }
  }

  /// Each way in which what the observers heard broke the rule: each one that still had an owner
  /// when its turn came heard of each change once, told or failed, and the others of none.
  Lines breaches() const {
    Lines broken;
    bool const nests = act == Act::dropNextAndChange;
    for (std::size_t i = 0; i < heard.size(); ++i) {
      bool const dropped = nests && i == 1;
      std::array<int, 2> const due{dropped ? 0 : 1, dropped || !nests ? 0 : 1};
      if (heard[i] != due) {
        broken.push_back("observer " + std::to_string(i) + " heard " + std::to_string(heard[i][0]) +
                         " of the change and " + std::to_string(heard[i][1]) +
                         " of the nested one");
      }
    }
    return broken;
  }

  Act act;
  bool pending = true;
  std::vector<std::array<int, 2>> heard;
  Kiv::Ptr<Snmp::Config> config = Snmp::configFactory("snmp");
  Kiv::Ptr<Kiv::GenericIfEntity> root = entityInterface(Kiv::wrap(config));
  std::vector<Kiv::Ptr<Witness>> observers;
  Kiv::String8 const lab = "lab";
};

TEST(GenericObservers, WhateverAHandlerDoesToTheListEveryOwnedObserverHearsOnce) {
  struct Action {
    char const* name;
    Act act;
  } const actions[] = {
      {"nothing", Act::nothing},
      {"lets go of itself", Act::letGoOfItself},
      {"unregisters itself", Act::unregisterItself},
      {"unregisters the next", Act::unregisterNext},
      {"detaches the next", Act::detachNext},
      {"registers the next again", Act::reregisterNext},
      {"drops the next one's owner and changes the model", Act::dropNextAndChange},
  };
  Kiv::String8 const noc = "noc";
  Kiv::Name const a = "a";
  for (Action const& action : actions) {
    for (std::size_t const size : {1, 8, 9}) {
      for (bool const keyed : {false, true}) {
        for (bool const short_ : {false, true}) {
          SCOPED_TRACE(std::string(action.name) + ", " + std::to_string(size) + " observers, " +
                       (keyed ? "a member" : "a scalar") +
                       (short_ ? ", without memory" : ", with memory"));
          Audience audience(size, action.act);
          {
            Shortage shortage(Shortage::Kind::lasting, short_ ? 0 : ~std::size_t{0});
            Shortage::Scope const scope(shortage);
            keyed ? audience.config->viewNotify(a) : audience.config->contactIs(noc);
          }
          EXPECT_THAT(audience.breaches(), testing::IsEmpty());
        }
      }
    }
  }
}

}  // namespace
}  // namespace Tool
