// The dictionary's trees: roots, ordering, the all-60 replacement, tie-breaking of equally long
// matches and deletion.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/decoders.h"
#include "engine/dictionary.h"
#include "tests/engine/engine_test_support.h"

namespace {

unsigned keyAt(int r) {
    return SlidingWindow[r] | ((SlidingWindow[r + 1] ^ SlidingWindow[r + 2]) & 0x7Fu) << 8;
}

class DictionaryTest : public enginetest::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        resetDictionary();
        std::memset(SlidingWindow, 0, sizeof SlidingWindow);
    }
    void TearDown() override {
        releaseDictionary();
        EngineTest::TearDown();
    }
    void put(int at, const char* text) { std::memcpy(SlidingWindow + at, text, std::strlen(text)); }
};

TEST_F(DictionaryTest, FirstStringOfAKeyBecomesItsRootWithoutMatch) {
    put(100, "abcdef");
    insertAndFindMatch(100);
    EXPECT_EQ(Dictionary.matchLength, 0);
    EXPECT_EQ(Dictionary.RootTable[keyAt(100)], 100);
    EXPECT_EQ(Dictionary.node[100].parent, RootMarker);
    EXPECT_EQ(Dictionary.node[100].rootSlot, keyAt(100));
}

TEST_F(DictionaryTest, AbcAndAcbShareATreeButNeverMatch) {
    put(100, "abcXYZ");
    put(200, "acbXYZ");
    ASSERT_EQ(keyAt(100), keyAt(200));
    insertAndFindMatch(100);
    insertAndFindMatch(200);
    EXPECT_EQ(Dictionary.matchLength, 0);
    EXPECT_EQ(Dictionary.node[200].parent, 100);
    EXPECT_EQ(Dictionary.node[100].child[rightChild], 200);  // "c" > "b" at byte 1
}

TEST_F(DictionaryTest, AllSixtyAgreeingReplacesTheOlderNode) {
    std::memset(SlidingWindow + 1000, 'q', 200);
    insertAndFindMatch(1000);
    put(1020, "q");  // 1000 and 1010 agree on all 60 bytes
    insertAndFindMatch(1010);
    EXPECT_EQ(Dictionary.matchLength, 60);
    EXPECT_EQ(Dictionary.matchPosition, 9);
    EXPECT_EQ(Dictionary.node[1000].parent, NilNode);
    EXPECT_EQ(Dictionary.node[1010].parent, RootMarker);
    EXPECT_EQ(Dictionary.RootTable[keyAt(1010)], 1010);
    deleteString(1000);  // no longer in a tree: nothing happens
    EXPECT_EQ(Dictionary.RootTable[keyAt(1010)], 1010);
    deleteString(1010);
    EXPECT_EQ(Dictionary.RootTable[keyAt(1010)], NilNode);
}

TEST_F(DictionaryTest, OfEquallyLongMatchesTheNearerWins) {
    for (bool nearFirst : {false, true}) {
        SetUp();
        const int r = 2000, nearer = r - 20, farther = r - 100;
        put(farther, "abcdefgX");
        put(nearer, "abcdefgY");
        put(r, "abcdefgZ");
        insertString(nearFirst ? nearer : farther);
        insertString(nearFirst ? farther : nearer);
        insertAndFindMatch(r);
        EXPECT_EQ(Dictionary.matchLength, 7);
        EXPECT_EQ(Dictionary.matchPosition, 19) << nearFirst;
        releaseDictionary();
    }
}

TEST_F(DictionaryTest, LongerMatchBeatsNearerAndDistancesWrap) {
    put(4090, "abcdefgh1");  // runs on into the bytes behind the window
    put(10, "abcdeXXX");
    put(20, "abcdefgh2");
    insertString(4090);
    insertString(10);
    insertAndFindMatch(20);
    EXPECT_EQ(Dictionary.matchLength, 8);
    EXPECT_EQ(Dictionary.matchPosition, (20 - 4090 + 4096) - 1);
}

TEST_F(DictionaryTest, DeletionKeepsOneOrderedTree) {
    // All strings start "k" and share the key (byte 1 == byte 2); they differ from byte 3 on.
    const char tails[] = "mdtbfprzac";
    int positions[10];
    for (int i = 0; i < 10; ++i) {
        positions[i] = 100 + 70 * i;
        SlidingWindow[positions[i]] = 'k';
        SlidingWindow[positions[i] + 1] = 'j';
        SlidingWindow[positions[i] + 2] = 'j';
        SlidingWindow[positions[i] + 3] = static_cast<uint8_t>(tails[i]);
        insertString(positions[i]);
    }
    const unsigned slot = keyAt(positions[0]);
    const int root = positions[0];  // "m"
    ASSERT_EQ(Dictionary.RootTable[slot], root);
    // Left of "m" hang d, b, f, a, c; the greatest of them is "f".
    deleteString(root);
    EXPECT_EQ(Dictionary.RootTable[slot], positions[4]);  // "f"
    EXPECT_EQ(Dictionary.node[positions[4]].parent, RootMarker);
    EXPECT_EQ(Dictionary.node[positions[4]].rootSlot, slot);
    EXPECT_EQ(Dictionary.node[root].parent, NilNode);
    // In-order walk gives the remaining tails sorted.
    std::string order;
    auto walk = [&](auto&& self, int p) -> void {
        if (p == NilNode) return;
        self(self, Dictionary.node[p].child[leftChild]);
        order += static_cast<char>(SlidingWindow[p + 3]);
        self(self, Dictionary.node[p].child[rightChild]);
    };
    walk(walk, Dictionary.RootTable[slot]);
    EXPECT_EQ(order, "abcdfprtz");
    // Deleting everything empties the tree.
    for (int i = 1; i < 10; ++i) deleteString(positions[i]);
    EXPECT_EQ(Dictionary.RootTable[slot], NilNode);
}

TEST_F(DictionaryTest, NoMemoryForTheRootTableIsFatalError15) {
    releaseDictionary();
    auto withoutMemory = [] {
        requestRootTable = [] { return static_cast<uint16_t*>(nullptr); };
        resetDictionary();
    };
    EXPECT_EXIT(withoutMemory(), ::testing::ExitedWithCode(2), "");
}

}  // namespace
