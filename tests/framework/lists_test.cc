/*
 * Contrasts a raw list, which links letters through their own field and owns nothing, with a
 * queue, whose separate entries hold references. Both are spelt out as words for comparison, and
 * the fixture keeps the letters alive throughout.
 */
#include <gmock/gmock.h>

#include <string>

#include "orvane/framework/collections/link_queue.h"
#include "orvane/framework/collections/list_raw.h"

namespace Kiv {
namespace {

struct Letter : PtrInterface {
  explicit Letter(char value) : letter(value) {}

  char letter;
  Letter* fwkLrNext = nullptr;
};

struct Lists : testing::Test {
  Ptr<Letter> const a = make<Letter>('a');
  Ptr<Letter> const b = make<Letter>('b');
  Ptr<Letter> const c = make<Letter>('c');
};

std::string spelt(ListRaw<Letter> const& list) {
  std::string word;
  for (ListRaw<Letter>::LrIterator it(&list); it.ptr(); ++it) {
    word += it.ptr()->letter;
  }
  EXPECT_EQ(list.size(), word.size());
  // Takes the last letter, or nothing from an empty word, as the subtracted flag is then 0. The
  // list's tail must agree with it.
  EXPECT_EQ(list.tail() ? std::string{list.tail()->letter} : "",
            word.substr(word.size() - !word.empty()));
  return word;
}

std::string spelt(LinkQueue<Letter> const& queue) {
  std::string word;
  for (Ptr<Letter> const& letter : queue) {
    word += letter ? letter->letter : '-';
  }
  EXPECT_EQ(queue.size(), word.size());
  return word;
}

TEST_F(Lists, ARawListKeepsItsEndsRightAndOwnsNothing) {
  ListRaw<Letter> list;
  list.pushFront(b.ptr());
  list.pushBack(c.ptr());
  list.pushFront(a.ptr());
  EXPECT_EQ(spelt(list), "abc");
  EXPECT_EQ(b->references(), 1U);

  list.remove(c.ptr());
  // The second removal finds nothing and is not counted: three pushes and one removal make 4.
  list.remove(c.ptr());
  EXPECT_EQ(spelt(list), "ab");
  EXPECT_EQ(list.modificationCount(), 4U);
  list.pushBack(c.ptr());
  list.remove(b.ptr());
  list.remove(a.ptr());
  EXPECT_EQ(spelt(list), "c");
  list.remove(c.ptr());
  EXPECT_EQ(spelt(list), "");

  list.pushBack(a.ptr());
  list.pushBack(b.ptr());
  list.deleteAll();
  EXPECT_EQ(spelt(list), "");
  EXPECT_EQ(a->fwkLrNext, nullptr);
}

TEST_F(Lists, ACopyOfAQueueHasItsOwnEntriesAndSharesTheValues) {
  LinkQueue<Letter> queue;
  for (Ptr<Letter> const& letter : {a, Ptr<Letter>(), b}) {
    queue.enq(letter);
  }
  LinkQueue<Letter> copy = queue;
  EXPECT_EQ(copy.modificationCount(), 0U);
  // The fixture, the queue and its copy hold one reference each.
  EXPECT_EQ(a->references(), 3U);
  copy.remove(b.ptr());
  copy.enq(c);
  EXPECT_EQ(spelt(queue), "a-b");

  queue = copy;
  queue = std::as_const(queue);
  EXPECT_EQ(spelt(queue), "a-c");
  // Three additions and one assignment. Assigning the queue to itself adds nothing.
  EXPECT_EQ(queue.modificationCount(), 4U);
  EXPECT_EQ(b->references(), 1U);
}

TEST_F(Lists, AQueueIteratorFindsItsPlaceAfterItsEntryHasGone) {
  LinkQueue<Letter> queue;
  queue.enq(a);
  queue.enq(b);
  auto it = queue.begin();
  // The iterator stands on the removed entry and still finds b. After the queue has been emptied
  // it goes on to an entry added later.
  queue.remove(a.ptr());
  EXPECT_EQ(*++it, b);
  queue.deleteAll();
  queue.enq(c);
  EXPECT_EQ(*++it, c);
  EXPECT_FALSE(++it);
}

TEST_F(Lists, ALongQueueDiesWithoutRecursion) {
  {
    LinkQueue<Letter> queue;
    // If each entry destroyed its successor from within its own destructor, half a million of them
    // would exhaust the stack.
    for (int i = 0; i < 500'000; ++i) {
      queue.enq(a);
    }
  }
  EXPECT_EQ(a->references(), 1U);
}

}  // namespace
}  // namespace Kiv
