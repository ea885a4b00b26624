/*
 * Tests an immutable-looking string whose copies share one block, its hash, and the iterator that
 * assembles a string from pieces. Sharing shapes many of the checks: changing one string must
 * leave earlier copies alone, and threads must be able to drop copies at the same time. The hash
 * is held to fixed values and to a good spread, because map order and chain lengths depend on it.
 */
#include "orvane/framework/core/string.h"

#include <algorithm>
#include <latch>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/heap.h"
#include "tests/support/raises.h"

namespace Kiv {
namespace {

using namespace std::string_view_literals;

TEST(String, EveryEmptyStringIsTheSame) {
  for (String8 const& empty : {String8(), String8(""), String8(static_cast<char const*>(nullptr)),
                               String8(std::string()), String8("abc").substr(1, 0)}) {
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.charPtr(), "");
    EXPECT_EQ(empty.hash(), String8().hash());
    EXPECT_TRUE(empty.beginConst().eot());
  }
}

TEST(String, ComparesAllItsBytesAsUnsigned) {
  // Strictly ascending, so comparing addresses in the loops gives the expected answer. The sv
  // suffix keeps the zero bytes, at which a plain literal would end, and the last two entries
  // would sort first if bytes were signed.
  String8 const ascending[] = {"", "\0"sv, "a", "a\0"sv, "a\0b"sv, "ab", "b", "\x80", "\xff"};
  for (String8 const& a : ascending) {
    for (String8 const& b : ascending) {
      String8 const twin = b.view();  // in a block of its own
      EXPECT_EQ(a == twin, &a == &b);
      EXPECT_EQ(a < twin, &a < &b);
      EXPECT_EQ(a.hash() == twin.hash(), &a == &b);
    }
  }
  EXPECT_FALSE(String8("a\0b"sv) == "a");
}

TEST(String, JoiningLeavesCopiesAsTheyWere) {
  String8 text = "b";
  String8 const copy = text;
  EXPECT_EQ(copy.charPtr(), text.charPtr());

  // Source and target are the same string, so its old bytes must last until they have been copied.
  text += text;
  EXPECT_EQ("a" + text + "c", "abbc");
  EXPECT_EQ(copy, "b");
}

TEST(String, PartsAndPositionsStayWithinIt) {
  String8 const text = "abcd";
  EXPECT_EQ(text.substr(1, 2), "bc");
  // In 32 bits, 3 + 0xffffffff wraps round to 2, so the length has to be cut to what is left.
  // Likewise a start of 1 << 32 must not shrink to 0 and give the whole string.
  EXPECT_EQ(text.substr(3, 0xffffffff), "d");
  EXPECT_EQ(text.substr(1LL << 32), "");

  struct {
    S32 position;
    bool eot;
    char const* rest;
  } const cases[] = {
      {-1, false, ""}, {0, false, "abcd"}, {3, false, "d"}, {4, true, ""}, {5, true, ""}};
  for (auto const& [position, eot, rest] : cases) {
    String8::IteratorConst const at(text, position);
    EXPECT_EQ(at.eot(), eot) << position;
    EXPECT_EQ(at.rest(), rest);
    EXPECT_EQ(String8(at), rest);
  }
}

TEST(String, FormatsAndPrintsAnyLength) {
  std::string const longText(5000, 'x');
  EXPECT_EQ(format("%s%d", longText.c_str(), -7), longText + "-7");
  EXPECT_EQ((std::ostringstream() << String8("a\0b"sv)).str(), "a\0b"sv);
}

TEST(String, ThreadsMayDropTheirOwnCopiesWithoutTheSwitch) {
  std::size_t const before = Support::liveBlocks();
  {
    String8 const shared = "shared";
    std::latch start(2);
    auto const drop = [&start](std::vector<String8> copies) {
      // Both threads wait here, so that their half million releases each fall on the same count
      // together.
      start.arrive_and_wait();
      copies.clear();
    };
    std::vector<String8> ours(500'000, shared);
    // Destroyed before the latch and `shared`, which joins the thread while both still exist.
    std::jthread const other(drop, ours);
    drop(std::move(ours));
  }
  EXPECT_EQ(Support::liveBlocks(), before);
}

// Map order follows from the hash, and with it the order of everything that a log sends.
TEST(StringHash, IsTheSameOnEveryTarget) {
  EXPECT_EQ(String8("public").hash(), 2958624516U);
  // The last byte is above 0x7f, where the signedness of plain char differs between targets.
  EXPECT_EQ(String8("1.3.6.1.2.1.1 \xe9").hash(), 1475712622U);
}

/// Random numbers would give 4096 names 0.002 equal hashes, and 4096 buckets a longest chain of
/// about six.
void expectSpread(std::vector<U32> hashes) {
  std::vector<int> chains(hashes.size());
  for (U32 const hash : hashes) {
    // There are as many chains as hashes, so 4096 of them use just the low 12 bits.
    ++chains[hash % chains.size()];
  }
  EXPECT_LE(std::ranges::max(chains), 12);
  std::ranges::sort(hashes);
  // Counts the surplus equal hashes: 5, 5, 9 would give 1.
  EXPECT_LE(hashes.end() - std::unique(hashes.begin(), hashes.end()), 1);
}

TEST(StringHash, SpreadsNumberedNames) {
  for (std::string_view const shape : {"#", "community#", "10.0.#.1", "1.3.6.1.4.1.#.1.1.2.1"}) {
    SCOPED_TRACE(shape);
    std::vector<U32> hashes;
    for (int number = 0; number < 4096; ++number) {
      std::string name(shape);
      hashes.push_back(String8(name.replace(name.find('#'), 1, std::to_string(number))).hash());
    }
    expectSpread(hashes);
  }
}

TEST(StringHash, SpreadsNamesThatDifferInThreeEvenlySpacedLetters) {
  for (std::size_t first = 0; first < 8; ++first) {
    for (std::size_t const gap : {1U, 2U, 4U, 8U}) {
      SCOPED_TRACE(format("from %zu in steps of %zu", first, gap));
      std::vector<U32> hashes;
      std::string name(26, '-');
      for (U32 letters = 0; letters < 4096; ++letters) {
        for (std::size_t i = 0; i < 3; ++i) {
          // Each letter takes four bits of the counter, so 4096 values cover all combinations:
          // 0x321 gives b, c and d. The furthest index is 7 + 2 * 8 = 23, within the 26
          // characters.
          name[first + i * gap] = static_cast<char>('a' + (letters >> 4 * i) % 16);
        }
        hashes.push_back(String8(name).hash());
      }
      expectSpread(hashes);
    }
  }
}

TEST(StringFromPieces, GrowsInFewStepsAndLeavesEarlierCopiesAlone) {
  std::string whole;
  for (int i = 0; whole.size() < 100'000; ++i) {
    whole += std::to_string(i);
  }
  auto const total = static_cast<U32>(whole.size());
  String8::Iterator pieces;
  String8 earlier;
  std::size_t const before = Support::allocatedBlocks();
  for (U32 offset = 0; offset < total; offset += 100) {
    // Keeps a copy of the first 500 bytes, which the pieces that follow must not alter.
    earlier = offset == 500 ? pieces.string() : earlier;
    pieces.append(std::string_view(whole).substr(offset, 100), offset, total);
    // Asked for after each piece so that a remembered hash that outlived the next append would
    // show in the comparison at the end.
    pieces.string().hash();
  }
  EXPECT_LE(Support::allocatedBlocks() - before, 8U);
  EXPECT_EQ(pieces.position(), 0);
  EXPECT_EQ(pieces.string(), whole);
  EXPECT_EQ(pieces.string().hash(), String8(whole).hash());
  EXPECT_EQ(earlier, whole.substr(0, 500));
}

TEST(StringFromPieces, RefusesAPieceThatDoesNotContinue) {
  String8::Iterator pieces;
  pieces.append("abc", 0, 6);
  struct Piece {
    char const* bytes;
    U32 offset;
    U32 total;
  };
  // Three of six bytes are there. The pieces in turn overlap, leave a gap, change the total, run
  // past it with 3 + 4 = 7, bring nothing, exceed their own total, and claim a total of
  // 0x80000000.
  for (Piece const& bad : {Piece{"d", 2, 6},
                           {"d", 4, 6},
                           {"d", 3, 7},
                           {"defg", 3, 6},
                           {"", 3, 6},
                           {"ab", 0, 1},
                           {"a", 0, 0x80000000}}) {
    EXPECT_THAT([&] { pieces.append(bad.bytes, bad.offset, bad.total); },
                Support::raisesRange("a string chunk does not continue the string"));
  }
  // The refused pieces have left the string as it was, so the right one still fits.
  pieces.append("def", 3, 6);
  EXPECT_EQ(pieces.string(), "abcdef");
}

}  // namespace
}  // namespace Kiv
