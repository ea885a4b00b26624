/*
 * Pins down the order, lifetime and error rules of a dispatch by comparing strings. A test adds
 * lettered Tellers to one Gauge, arms some with a one-shot action and calls change(), which raises
 * the level and returns what the Tellers wrote meanwhile. A plain letter is a level callback, 0
 * comes before the letter at a zero-references event, ~ marks a death and parentheses hold a
 * failure.
 */
#include <gmock/gmock.h>

#include <cctype>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "tests/framework/gauge.h"
#include "tests/support/heap.h"

namespace Kiv {
namespace {

/// Writes its letter into a story when it is called, and "~" and its letter when it dies.
struct Teller : Gauge::Notifiee {
  Teller(char name, std::string& sharedStory) : letter(name), story(sharedStory) {}
  ~Teller() override { story += {'~', letter}; }

  void onLevel() override {
    story += letter;
    act();
  }
  // Runs while the exception is still being handled, which is what lets the bare throw pass on the
  // same one. The ids seen in the stories are 258 for the level and 5 for the zero-references
  // event.
  void onNotificationException(AttributeId id) override {
    story += format("(%c failed at %d)", letter, id).view();
    if (auto const action = std::exchange(onceFailed, nullptr)) {
      action();
    }
    if (passesErrorsOn) {
      throw;
    }
  }
  void onZeroReferences() override {
    story += {'0', letter};
    act();
  }
  bool isStreamAdapter() const override { return std::isupper(letter) != 0; }

  char letter;
  std::string& story;
  std::function<void()> once;
  std::function<void()> onceFailed;
  bool passesErrorsOn = false;

 private:
  void act() {
    // Emptied before the call, so a nested change does not run the action again and the action may
    // arm its successor.
    if (auto const action = std::exchange(once, nullptr)) {
      action();
    }
  }
};

struct Dispatch : testing::Test {
  /// One reactor for each letter; a capital makes an attribute-log adapter.
  void add(std::string_view letters) {
    for (char const letter : letters) {
      auto const& reactor = reactors[letter] = make<Teller>(letter, story);
      reactor->notifierIs(gauge);
      reactor->isRegisteredNotifieeIs(true);
    }
  }

  void drop(std::string_view letters) {
    for (char const letter : letters) {
      reactors.erase(letter);
    }
  }

  /// Changes the gauge and gives what has happened since the last time.
  std::string change() {
    gauge->levelIs(gauge->level() + 1);
    return std::exchange(story, {});
  }

  // Declared first and so destroyed last, because Tellers still write to it from their
  // destructors.
  std::string story;
  Ptr<Gauge> gauge = make<Gauge>();
  std::map<char, Ptr<Teller>> reactors;
};

TEST_F(Dispatch, AdaptersComeFirstLatestFirstThenTheOthersInOrder) {
  add("aXbYc");
  EXPECT_EQ(change(), "YXabc");
}

TEST_F(Dispatch, ADroppedReactorDiesUncalledWhenItsTurnComes) {
  add("abcdef");
  // The running dispatch still holds b, c and e, so their deaths appear at their own places in the
  // order and not inside a's callback.
  reactors['a']->once = [&] { drop("bce"); };
  EXPECT_EQ(change(), "a~b~cd~ef");
  EXPECT_EQ(change(), "adf");
}

TEST_F(Dispatch, AReactorThatDropsItselfLivesUntilItsCallbackReturns) {
  add("abc");
  reactors['b']->once = [&] {
    // a has had its turn, so nothing else holds it and it dies at once, while b lives on until
    // after the dot.
    drop("ab");
    story += '.';
  };
  EXPECT_EQ(change(), "ab~a.~bc");
}

TEST_F(Dispatch, JoiningAndLeavingTakeEffectFromTheNextChange) {
  add("abc");
  reactors['a']->once = [&] {
    // The list is fixed when the dispatch starts: b and c still get this call, though one is
    // unregistered and the other detached, and X and d wait for the next.
    reactors['b']->isRegisteredNotifieeIs(false);
    reactors['c']->notifierIs(nullptr);
    add("Xd");
  };
  EXPECT_EQ(change(), "abc");
  EXPECT_EQ(change(), "Xad");
}

TEST_F(Dispatch, ANestedChangeIsToldAtOnceButNotToAReactorThatOnlyTheOuterOneHolds) {
  add("abc");
  reactors['a']->once = [&] {
    // From here only the outer dispatch holds b. The nested one skips it, and it dies when the
    // outer one reaches its place.
    drop("b");
    story += '[';
    gauge->levelIs(-1);
    story += ']';
  };
  EXPECT_EQ(change(), "a[ac]~bc");
}

TEST_F(Dispatch, WhateverACallbackRaisesGoesToItsOwnReactor) {
  add("abc");
  reactors['a']->once = [] { throw 1; };
  reactors['b']->once = [] {
    EXPECT_TRUE(TypeException("").wasExpected());
    throwRangeException("");
  };
  EXPECT_EQ(change(), "a(a failed at 258)b(b failed at 258)c");
}

TEST_F(Dispatch, WhatTheHandlerRaisesReachesTheCallerAndLeaksNoReference) {
  add("ab");
  reactors['a']->once = [] { throw 1; };
  reactors['a']->passesErrorsOn = true;
  // The exception leaves change() before the story is emptied, and b is not called. That both die
  // as soon as they are dropped shows that the aborted dispatch kept no hold on them.
  EXPECT_THROW(change(), int);
  drop("ab");
  EXPECT_EQ(story, "a(a failed at 258)~a~b");
  EXPECT_EQ(gauge->references(), 1U);
}

TEST_F(Dispatch, OnlyADirectCallOfTheZeroReferencesEventPassesOnWhatTheHandlerRaises) {
  add("abc");
  for (char const letter : {'a', 'b'}) {
    reactors[letter]->once = [] { throw 1; };
    reactors[letter]->passesErrorsOn = true;
  }
  EXPECT_THROW(gauge->zeroReferencesIs(true), int);
  EXPECT_EQ(std::exchange(story, {}), "0a(a failed at 5)");

  // At the last release nobody can hear it, so it is dropped and everybody is told.
  reactors['a']->once = [] { throw 1; };
  for (auto const& [letter, reactor] : reactors) {
    reactor->isWeakReferenceIs(true);
  }
  gauge = nullptr;
  EXPECT_EQ(story, "0a(a failed at 5)0b(b failed at 5)0c");
  EXPECT_FALSE(reactors['a']->notifier() || reactors['c']->notifier());
}

TEST_F(Dispatch, AChangeThatAReactorMakesAtTheLastReleaseRaisesToIt) {
  add("abc");
  for (auto const& [letter, reactor] : reactors) {
    reactor->isWeakReferenceIs(true);
  }
  int caught = 0;
  // Captures the raw pointer, since a Ptr would count as a reference and keep the gauge from
  // reaching zero.
  auto const change = [&, dying = gauge.ptr()] {
    try {
      dying->levelIs(dying->level() + 1);
    } catch (int) {
      ++caught;
    }
  };
  reactors['a']->once = [&] {
    change();
    throw 1;
  };
  reactors['a']->onceFailed = change;  // in its failure handler, too
  reactors['b']->passesErrorsOn = true;
  reactors['b']->once = [&] {
    // b arms itself again so that the second nested change, made from a's failure handler, raises
    // too. Both nested dispatches end at b, which is why c appears only as 0c.
    reactors['b']->once = [] { throw 2; };
    throw 2;
  };

  gauge = nullptr;
  EXPECT_EQ(caught, 2);
  EXPECT_EQ(story, "0aab(b failed at 258)(a failed at 5)ab(b failed at 258)0b0c");
}

TEST_F(Dispatch, WithoutMemoryAtTheLastReleaseWhatAnAdapterRaisesIsDroppedToo) {
  // Nine reactors are one more than the eight that a dispatch is shown below to list without
  // allocating. The adapter hears of the failed allocation through its failure handler, and no
  // reactor gets the event itself.
  add("Abcdefghi");
  for (auto const& [letter, reactor] : reactors) {
    reactor->isWeakReferenceIs(true);
  }
  reactors['A']->onceFailed = [] { throw 1; };
  {
    Support::Shortage shortage(Support::Shortage::Kind::once, 0);
    Support::Shortage::Scope const scope(shortage);
    gauge = nullptr;
  }
  EXPECT_EQ(story, "(A failed at 5)");
  EXPECT_FALSE(reactors['A']->notifier());
}

TEST_F(Dispatch, TheEntityOutlivesADispatchThatDropsItsLastReference) {
  add("ab");
  reactors['a']->isWeakReferenceIs(true);
  reactors['b']->isWeakReferenceIs(true);
  reactors['a']->once = [&] { gauge = nullptr; };
  EXPECT_EQ(change(), "ab0a0b");
}

TEST_F(Dispatch, AHandfulOfReactorsCostsNoAllocationAndMoreCostOne) {
  // Keeps the story's own growth out of the count. The second round adds 18 letters to the first
  // 8, so 26 reactors are listed with one allocation.
  story.reserve(100);
  for (auto const& [letters, allocations] :
       {std::pair("abcdefgh", 0U), {"ijklmnopqrstuvwxyz", 1U}}) {
    add(letters);
    story.clear();
    std::size_t const before = Support::allocatedBlocks();
    gauge->levelIs(gauge->level() + 1);
    EXPECT_EQ(Support::allocatedBlocks() - before, allocations);
    EXPECT_EQ(story.size(), reactors.size());
  }
}

TEST_F(Dispatch, WithoutMemoryTheValueIsNotStoredAndNobodyIsCalled) {
  add("Abcdefghi");
  {
    Support::Shortage shortage(Support::Shortage::Kind::once, 0);
    Support::Shortage::Scope const scope(shortage);
    EXPECT_THROW(gauge->levelIs(7), std::bad_alloc);
  }
  EXPECT_EQ(gauge->level(), 0);
  EXPECT_EQ(change(), "Abcdefghi");
}

TEST_F(Dispatch, AnyChurnCallsExactlyThoseListedAtTheStartThatStillHaveAnOwner) {
  std::mt19937 random(1);
  std::string listed;
  std::string due;  // still to be called by the running dispatch
  // Drops the letter's reactor if there is one and otherwise adds a new one. A letter that is
  // dropped and added again during a dispatch is listed but no longer due, as the newcomer was not
  // there at the start.
  auto const churn = [&] {
    auto const letter = static_cast<char>('a' + random() % 26);
    if (reactors.contains(letter)) {
      drop({&letter, 1});
      std::erase(listed, letter);
      std::erase(due, letter);
    } else {
      add({&letter, 1});
      listed += letter;
    }
  };
  for (int round = 0; round < 2000 && !HasFailure(); ++round) {
    churn();
    for (auto const& [letter, reactor] : reactors) {
      reactor->once = [&, own = letter] {
        ASSERT_EQ(due.substr(0, 1), std::string{own});
        due.erase(0, 1);
        while (random() % 3 == 0) {
          churn();
        }
      };
    }
    due = listed;
    std::string const told = change();
    EXPECT_EQ(due, "") << told;
    EXPECT_EQ(gauge->reactors().size(), listed.size());
  }
}

using Reactor = Dispatch;

TEST_F(Reactor, IsCalledOnlyWhileBothAttachedAndRegistered) {
  auto const reactor = make<Teller>('a', story);
  reactor->isRegisteredNotifieeIs(true);
  EXPECT_EQ(change(), "");
  reactor->notifierIs(gauge);
  reactor->isRegisteredNotifieeIs(true);
  EXPECT_EQ(change(), "a");

  auto const first = std::exchange(gauge, make<Gauge>());
  // The registration moves along to the new entity: the change to `first` adds nothing to the
  // story, and its one remaining reference is the test's own.
  reactor->notifierIs(gauge);
  first->levelIs(-1);
  EXPECT_EQ(change(), "a");
  EXPECT_EQ(first->references(), 1U);
}

TEST_F(Reactor, SwitchedOffAndOnComesBackAtTheEndIfItWasRegistered) {
  add("abc");
  reactors['b']->isRegisteredNotifieeIs(false);
  // Being switched off costs a its place, so it returns behind c. Switching b on does not register
  // it.
  for (auto const& [active, told] :
       {std::pair(true, "ac"), {false, "c"}, {false, "c"}, {true, "ca"}}) {
    reactors['a']->hasNotificationActiveIs(active);
    reactors['b']->hasNotificationActiveIs(active);
    EXPECT_EQ(change(), told);
  }
}

TEST_F(Reactor, KeepsItsEntityAliveUnlessItsHoldIsWeak) {
  add("abc");
  reactors['b']->isRegisteredNotifieeIs(false);
  gauge = nullptr;
  for (char const letter : {'a', 'b', 'c'}) {
    EXPECT_EQ(reactors['a']->name(), "gauge");
    // The entity ends when the third hold turns weak. b held it like the others but is not told,
    // being unregistered.
    reactors[letter]->isWeakReferenceIs(true);
  }
  EXPECT_EQ(story, "0a0c");
  for (auto const& [letter, reactor] : reactors) {
    EXPECT_FALSE(reactor->notifier()) << letter;
  }

  gauge = make<Gauge>();
  reactors['a']->notifierIs(gauge);
  EXPECT_EQ(change(), "0a0ca");
}

TEST_F(Reactor, ThatChangesItsEntityAsItDiesIsNotToldOfThatChange) {
  struct Changing : Teller {
    using Teller::Teller;
    ~Changing() override { notifier()->levelIs(notifier()->level() + 1); }
  };
  add("a");
  auto dying = make<Changing>('b', story);
  dying->notifierIs(gauge);
  dying->isRegisteredNotifieeIs(true);
  add("c");
  dying = nullptr;
  EXPECT_EQ(story, "ac~b");
}

TEST_F(Reactor, ThatDiesAsTheLastHolderIsNotToldOfItsEntitysEnd) {
  add("ab");
  reactors['b']->isWeakReferenceIs(true);
  gauge = nullptr;
  // a writes its death before its base class lets go of the gauge, whose end is then told to b
  // alone.
  drop("a");
  EXPECT_EQ(story, "~a0b");
}

}  // namespace
}  // namespace Kiv
