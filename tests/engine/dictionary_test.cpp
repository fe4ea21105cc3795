// The dictionary's trees: roots, ordering, the all-60 replacement, tie-breaking of equally long
// matches and deletion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/decoders.h"
#include "engine/dictionary.h"
#include "engine/dictionary_internal.h"
#include "tests/engine/engine_test_support.h"

using enginetest::testCoder;

namespace {

// The root table slot a string at r belongs to, computed here from the window alone. The low byte
// is the first character; the bits above are the exclusive or of the next two, cut to seven bits,
// so a key stays below 0x8000. For "abc" this is 0x61 | (0x62 ^ 0x63) << 8 = 0x161. Since the
// exclusive or ignores order, "acb" has the same key.
unsigned keyAt(int r) {
    const uint8_t* const window = testCoder().SlidingWindow.bytes;
    return window[r] | ((window[r + 1] ^ window[r + 2]) & 0x7Fu) << 8;
}

// Works on the coder that testCoder() hands out: tests place text in its window, insert positions
// by hand and then read the nodes and the root table directly.
class DictionaryTest : public enginetest::EngineTest {
protected:
    // The whole byte array is cleared, with the bytes behind the window, so that strings differ
    // only where a test writes. Text shorter than the compared length is followed by equal zeros.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_TRUE(resetDictionary(testCoder().Dictionary));
        std::memset(testCoder().SlidingWindow.bytes, 0, sizeof testCoder().SlidingWindow.bytes);
    }
    void TearDown() override {
        releaseDictionary(testCoder().Dictionary);
        EngineTest::TearDown();
    }
    // Copies the text without its terminating zero and does not wrap: text put close to the
    // window's end continues into the bytes behind it, not at position 0.
    void put(int at, const char* text) { std::memcpy(testCoder().SlidingWindow.bytes + at, text, std::strlen(text)); }
};

TEST_F(DictionaryTest, FirstStringOfAKeyBecomesItsRootWithoutMatch) {
    put(100, "abcdef");
    insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, 100);
    EXPECT_EQ(testCoder().Dictionary.matchLength, 0);
    EXPECT_EQ(testCoder().Dictionary.RootTable[keyAt(100)], 100);
    EXPECT_EQ(testCoder().Dictionary.node[100].parent, RootMarker);
    // A root has no parent node, so its parent holds RootMarker and rootSlot leads back to the
    // table entry that points at it.
    EXPECT_EQ(testCoder().Dictionary.node[100].rootSlot, keyAt(100));
}

TEST_F(DictionaryTest, AbcAndAcbShareATreeButNeverMatch) {
    put(100, "abcXYZ");
    put(200, "acbXYZ");
    ASSERT_EQ(keyAt(100), keyAt(200));
    insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, 100);
    insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, 200);
    // Sharing a key does not make a match: the strings already part at byte 1, and an agreement of
    // one byte leaves the length at 0.
    EXPECT_EQ(testCoder().Dictionary.matchLength, 0);
    EXPECT_EQ(testCoder().Dictionary.node[200].parent, 100);
    EXPECT_EQ(testCoder().Dictionary.node[100].child[rightChild], 200);  // "c" > "b" at byte 1
}

TEST_F(DictionaryTest, AllSixtyAgreeingReplacesTheOlderNode) {
    std::memset(testCoder().SlidingWindow.bytes + 1000, 'q', 200);
    insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, 1000);
    put(1020, "q");  // 1000 and 1010 agree on all 60 bytes
    insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, 1010);
    EXPECT_EQ(testCoder().Dictionary.matchLength, 60);
    // The position is stored as the distance less one: 1010 - 1000 - 1 = 9.
    EXPECT_EQ(testCoder().Dictionary.matchPosition, 9);
    // A parent of NilNode marks a string that is in no tree. The newer string has taken over the
    // older one's place, here that of the root.
    EXPECT_EQ(testCoder().Dictionary.node[1000].parent, NilNode);
    EXPECT_EQ(testCoder().Dictionary.node[1010].parent, RootMarker);
    EXPECT_EQ(testCoder().Dictionary.RootTable[keyAt(1010)], 1010);
    deleteString(testCoder().Dictionary, 1000);  // no longer in a tree: nothing happens
    EXPECT_EQ(testCoder().Dictionary.RootTable[keyAt(1010)], 1010);
    deleteString(testCoder().Dictionary, 1010);
    EXPECT_EQ(testCoder().Dictionary.RootTable[keyAt(1010)], NilNode);
}

// The three strings agree on seven bytes and part at the eighth, X < Y < Z. With the farther one
// inserted first, the search meets X at the root and then Y to its right, so an equal length found
// later must replace the earlier find. With the nearer one first, Y is the root and the search
// goes right, away from X.
TEST_F(DictionaryTest, OfEquallyLongMatchesTheNearerWins) {
    for (bool nearFirst : {false, true}) {
        // Each round needs a cleared window and empty trees; otherwise the strings of the first
        // insertion order would still be there in the second.
        SetUp();
        const int r = 2000, nearer = r - 20, farther = r - 100;
        put(farther, "abcdefgX");
        put(nearer, "abcdefgY");
        put(r, "abcdefgZ");
        insertString(testCoder().Dictionary, testCoder().SlidingWindow, nearFirst ? nearer : farther);
        insertString(testCoder().Dictionary, testCoder().SlidingWindow, nearFirst ? farther : nearer);
        insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, r);
        EXPECT_EQ(testCoder().Dictionary.matchLength, 7);
        EXPECT_EQ(testCoder().Dictionary.matchPosition, 19) << nearFirst;
        releaseDictionary(testCoder().Dictionary);
    }
}

// The string at 10 is nearer but agrees on five bytes only, while the one at 4090 agrees on eight.
// The distance runs across the window's end: 20 - 4090 + 4096 = 26, stored as 25.
TEST_F(DictionaryTest, LongerMatchBeatsNearerAndDistancesWrap) {
    put(4090, "abcdefgh1");  // runs on into the bytes behind the window
    put(10, "abcdeXXX");
    put(20, "abcdefgh2");
    insertString(testCoder().Dictionary, testCoder().SlidingWindow, 4090);
    insertString(testCoder().Dictionary, testCoder().SlidingWindow, 10);
    insertAndFindMatch(testCoder().Dictionary, testCoder().SlidingWindow, 20);
    EXPECT_EQ(testCoder().Dictionary.matchLength, 8);
    EXPECT_EQ(testCoder().Dictionary.matchPosition, (20 - 4090 + 4096) - 1);
}

TEST_F(DictionaryTest, DeletionKeepsOneOrderedTree) {
    // All strings start "k" and share the key (byte 1 == byte 2); they differ from byte 3 on.
    const char tails[] = "mdtbfprzac";
    int positions[10];
    for (int i = 0; i < 10; ++i) {
        // Steps of 70 keep the strings, compared over at most 60 bytes, from overlapping one
        // another.
        positions[i] = 100 + 70 * i;
        testCoder().SlidingWindow.bytes[positions[i]] = 'k';
        testCoder().SlidingWindow.bytes[positions[i] + 1] = 'j';
        testCoder().SlidingWindow.bytes[positions[i] + 2] = 'j';
        testCoder().SlidingWindow.bytes[positions[i] + 3] = static_cast<uint8_t>(tails[i]);
        insertString(testCoder().Dictionary, testCoder().SlidingWindow, positions[i]);
    }
    const unsigned slot = keyAt(positions[0]);
    const int root = positions[0];  // "m"
    ASSERT_EQ(testCoder().Dictionary.RootTable[slot], root);
    // Left of "m" hang d, b, f, a, c; the greatest of them is "f".
    deleteString(testCoder().Dictionary, root);
    // The greatest string left of the deleted root takes its place: it is above all others on the
    // left and below all on the right, so the order holds without moving the rest.
    EXPECT_EQ(testCoder().Dictionary.RootTable[slot], positions[4]);  // "f"
    EXPECT_EQ(testCoder().Dictionary.node[positions[4]].parent, RootMarker);
    EXPECT_EQ(testCoder().Dictionary.node[positions[4]].rootSlot, slot);
    EXPECT_EQ(testCoder().Dictionary.node[root].parent, NilNode);
    // In-order walk gives the remaining tails sorted.
    std::string order;
    // The lambda receives itself as an argument, since it cannot name itself while its type is
    // still being deduced.
    auto walk = [&](auto&& self, int p) -> void {
        if (p == NilNode) return;
        self(self, testCoder().Dictionary.node[p].child[leftChild]);
        order += static_cast<char>(testCoder().SlidingWindow.bytes[p + 3]);
        self(self, testCoder().Dictionary.node[p].child[rightChild]);
    };
    walk(walk, testCoder().Dictionary.RootTable[slot]);
    EXPECT_EQ(order, "abcdfprtz");
    // Deleting everything empties the tree.
    for (int i = 1; i < 10; ++i) deleteString(testCoder().Dictionary, positions[i]);
    EXPECT_EQ(testCoder().Dictionary.RootTable[slot], NilNode);
}

TEST_F(DictionaryTest, InsertsWalkedTogetherLeaveTheTreesOfOneAfterAnother) {
    // Stretches of a three-letter alphabet and copies of earlier stretches: deep trees,
    // strings agreeing on all 60 bytes, and neighbours in one tree or in two.
    auto fill = [](uint32_t seed) {
        std::vector<uint8_t> bytes;
        uint32_t x = seed;
        auto next = [&x] {
            x = x * 1103515245u + 12345u;
            return x >> 16;
        };
        // A copy starts more than 200 bytes before the end and runs for at most 119, so it reads
        // only bytes already there. The demand for over 500 bytes keeps the range of starts from
        // being empty.
        while (bytes.size() < sizeof testCoder().SlidingWindow.bytes) {
            const std::size_t run = 20 + next() % 100;
            const bool copy = bytes.size() > 500 && next() % 2 == 0;
            const std::size_t from = copy ? next() % (bytes.size() - 200) : 0;
            for (std::size_t i = 0; i < run; ++i) bytes.push_back(copy ? bytes[from + i] : static_cast<uint8_t>('a' + next() % 3));
        }
        bytes.resize(sizeof testCoder().SlidingWindow.bytes);
        return bytes;
    };
    using dictionary_internal::InsertWalk;
    // Inserts one string alone. A true result from beginInsert means nothing is left to walk;
    // otherwise finishInsert has to go down the tree and link the string in.
    auto insertPlain = [](int r) {
        InsertWalk<false> walk{r};
        const uint8_t* const window = testCoder().SlidingWindow.bytes;
        if (!dictionary_internal::beginInsert(testCoder().Dictionary, dictionary_internal::keyOf(window + r), walk))
            dictionary_internal::finishInsert(testCoder().Dictionary, window, walk);
    };
    // A snapshot of the links of every window position, also of those replaced and no longer in a
    // tree, and of the whole root table. rootSlot enters only for roots, so its value in other
    // nodes cannot make two snapshots differ.
    struct Trees {
        std::vector<uint16_t> links;
        std::vector<uint16_t> roots;
        bool operator==(const Trees&) const = default;
    };
    auto trees = [] {
        Trees t;
        for (int p = 0; p < WindowSize; ++p) {  // the spare entry NilNode takes writes in any order
            const DictionaryNode& n = testCoder().Dictionary.node[p];
            t.links.insert(t.links.end(), {n.child[leftChild], n.child[rightChild], n.parent});
            if (n.parent == RootMarker) t.links.push_back(n.rootSlot);
        }
        t.roots.assign(testCoder().Dictionary.RootTable.get(), testCoder().Dictionary.RootTable.get() + RootTableSize);
        return t;
    };
    for (uint32_t seed : {1u, 2u, 3u}) {
        const std::vector<uint8_t> bytes = fill(seed);
        std::memcpy(testCoder().SlidingWindow.bytes, bytes.data(), bytes.size());
        ASSERT_TRUE(resetDictionary(testCoder().Dictionary));
        for (int r = 0; r < WindowSize; ++r) insertPlain(r);
        const Trees oneAfterAnother = trees();

        ASSERT_TRUE(resetDictionary(testCoder().Dictionary));
        const uint8_t* const window = testCoder().SlidingWindow.bytes;
        int together = 0;
        for (int r = 0; r < WindowSize;) {
            const unsigned slot = dictionary_internal::keyOf(window + r);
            const unsigned nextSlot = dictionary_internal::keyOf(window + r + 1);
            // Two neighbours with one key belong to the same tree, where the second walk may have
            // to meet the node the first one links, so they go one after another. In "aaaa" both
            // keys are 0x61. The last position has no neighbour to pair with.
            if (r + 1 == WindowSize || nextSlot == slot) {
                insertPlain(r++);
                continue;
            }
            InsertWalk<false> a{r}, b{r + 1};
            // Both inserts are begun before either is finished. This is possible because the slots
            // differ, so neither walk passes through the other's tree. If both strings become
            // roots here, no walk follows.
            const bool aWalks = !dictionary_internal::beginInsert(testCoder().Dictionary, slot, a);
            const bool bWalks = !dictionary_internal::beginInsert(testCoder().Dictionary, nextSlot, b);
            if (aWalks && bWalks) {
                dictionary_internal::finishInsertsTogether(testCoder().Dictionary, window, a, b);
                ++together;
            } else if (aWalks) {
                dictionary_internal::finishInsert(testCoder().Dictionary, window, a);
            } else if (bWalks) {
                dictionary_internal::finishInsert(testCoder().Dictionary, window, b);
            }
            r += 2;
        }
        // Without enough joint walks the comparison below would hold while hardly testing them.
        ASSERT_GT(together, 100) << seed;
        EXPECT_TRUE(trees() == oneAfterAnother) << seed;
    }
}

// The dictionary says so; the freeze that asked makes it fatal error 15.
TEST_F(DictionaryTest, NoMemoryForTheRootTableIsFatalError15) {
    // The table obtained in SetUp is given back first, so that the reset has none in hand when its
    // request is refused.
    releaseDictionary(testCoder().Dictionary);
    const RootTableSource plenty = requestRootTable;
    requestRootTable = [] { return static_cast<uint16_t*>(nullptr); };
    EXPECT_FALSE(resetDictionary(testCoder().Dictionary));
    // The source is a global hook, so it must be put back before anything else asks for a table.
    requestRootTable = plenty;
    auto freezeWithoutMemory = [] {
        requestRootTable = [] { return static_cast<uint16_t*>(nullptr); };
        enginetest::freezeBytes(std::vector<uint8_t>(100, 'x'));
    };
    // The statement runs in a child process, so the hook it replaces stays unchanged in this one.
    // What is checked is the exit status, 2.
    EXPECT_EXIT(freezeWithoutMemory(), ::testing::ExitedWithCode(2), "");
}

}  // namespace
