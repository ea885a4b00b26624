#include <gtest/gtest.h>

#include <limits>

#include "tests/faults/scenario.h"
#include "tests/support/heap.h"
#include "tests/support/snapshot.h"

namespace Faults {
namespace {

using Support::liveBlocks;
using Support::Shortage;

using Support::difference;
using Support::snapshot;

/// What a step does when there is memory enough.
struct Effect {
  Support::Snapshot before;
  Support::Snapshot after;
  int callbacks;
};

std::vector<Effect> rehearse() {
  World world;
  std::vector<Effect> effects;
  for (Step const& step : scenario()) {
    auto before = snapshot(*world.source);
    world.callbacks = 0;
    step.run(world);
    effects.push_back({std::move(before), snapshot(*world.source), world.callbacks});
  }
  EXPECT_EQ(difference(*world.source, *world.replica()), "");
  EXPECT_EQ(world.near->lastError(), "");
  EXPECT_EQ(world.far->lastError(), "");
  return effects;
}

/// Runs one step and, if it raises, runs it again with memory enough.
void perform(Step const& step, Effect const& effect, World& world, Shortage& shortage) {
  SCOPED_TRACE(step.name);
  world.callbacks = 0;
  try {
    Shortage::Scope const scope(shortage);
    step.run(world);
  } catch (std::bad_alloc const&) {
    EXPECT_EQ(step.kind, Step::mayRaise);
    // Nothing has changed, or all of it has; and the reactors have all been told, or none has.
    auto const now = snapshot(*world.source);
    if (now != effect.before || world.callbacks != 0) {
      EXPECT_EQ(difference(effect.after, now), "");
    }
    EXPECT_TRUE(world.callbacks == 0 || world.callbacks == effect.callbacks) << world.callbacks;
    step.run(world);
    return;
  }
  EXPECT_EQ(world.callbacks, effect.callbacks);
}

/// A connection may give up, if it says why. The next one must then put the replica right.
void expectReplicaIs(Support::Snapshot const& expected, World& world) {
  world.drain();
  if (!world.near->isOpen() || !world.far->isOpen()) {
    EXPECT_TRUE(world.near->lastError() == "out of memory" ||
                world.far->lastError() == "out of memory")
        << world.near->lastError() << " / " << world.far->lastError();
    world.connect();
    world.drain();
  }
  EXPECT_EQ(difference(expected, snapshot(*world.replica())), "");
}

/// False if the scenario was over before the shortage struck.
bool play(std::vector<Effect> const& effects, Shortage shortage) {
  World world;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    perform(scenario()[i], effects[i], world, shortage);
    if (scenario()[i].kind == Step::drains && shortage.hasStruck()) {
      expectReplicaIs(effects[i].after, world);  // before a later change covers up a lost one
    }
  }
  EXPECT_EQ(difference(effects.back().after, snapshot(*world.source)), "");
  return shortage.hasStruck();
}

void failEachAllocationInTurn(Shortage::Kind kind) {
  std::vector<Effect> const effects = rehearse();
  // The process's own tables, and the test framework's, keep what they take in a first run.
  play(effects, {kind, std::numeric_limits<std::size_t>::max()});

  std::size_t n = 0;
  for (bool hasStruck = true; hasStruck && !testing::Test::HasFailure(); ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    std::size_t const blocksBefore = liveBlocks();
    hasStruck = play(effects, {kind, n});
    EXPECT_EQ(liveBlocks(), blocksBefore);
  }
  EXPECT_GT(n, effects.size()) << "the libraries do not allocate through this program";
  testing::Test::RecordProperty("allocations", std::to_string(n - 1));
}

TEST(OutOfMemory, AnyOneAllocationMayFail) { failEachAllocationInTurn(Shortage::Kind::once); }

TEST(OutOfMemory, CleaningUpAfterAFailureNeedsNoMemory) {
  failEachAllocationInTurn(Shortage::Kind::lasting);
}

}  // namespace
}  // namespace Faults
