// The LZSS dictionary of the freeze encoder: every window position in one of 32768 binary
// search trees keyed by its first three bytes; the longest match is found while inserting.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/window.h"

inline constexpr uint16_t NilNode = WindowSize;  // the empty link
inline constexpr uint16_t RootMarker = 0xFFFF;  // parent of a tree's root
inline constexpr int RootTableSize = 32768;

// The two child links of a node, as indexes into DictionaryNode::child.
inline constexpr int leftChild = 0;   // subtree of the strings that compare smaller
inline constexpr int rightChild = 1;  // subtree of the strings that compare greater

// One window position's links, kept together so that a walk, an insert or a delete touches one
// cache line per node. child[leftChild] and child[rightChild]: a walk picks the side by the
// outcome of a comparison (0 or 1) instead of by a branch it could not predict.
struct alignas(8) DictionaryNode {
    uint16_t child[2];
    uint16_t parent;    // NilNode when in no tree, RootMarker for a root
    uint16_t rootSlot;  // for a root: its RootTable entry
};

// Strings of one tree share their key and so their first byte; they are ordered by bytes
// 1..59 as unsigned bytes. Entry NilNode takes harmless writes through an empty link and is
// never read.
struct DictionaryRecord {
    DictionaryNode node[NilNode + 1];
    std::unique_ptr<uint16_t[]> RootTable;  // 32768 roots, held only while a member is frozen
    uint16_t matchLength = 0;        // 0, or 3..60, left by insertAndFindMatch
    uint16_t matchPosition = 0;      // distance back minus 1, when matchLength >= 3
};

// Requests RootTable and empties every tree; false when no RootTable can be had.
[[nodiscard]] bool resetDictionary(DictionaryRecord& dictionary);
void releaseDictionary(DictionaryRecord& dictionary);
// Puts position r of the window into its tree without looking for a match.
void insertString(DictionaryRecord& dictionary, const SlidingWindowRecord& window, int r);
// Puts position r of the window into its tree and sets matchLength and matchPosition.
void insertAndFindMatch(DictionaryRecord& dictionary, const SlidingWindowRecord& window, int r);
// Takes position p out of its tree; nothing when it is in none.
void deleteString(DictionaryRecord& dictionary, int p);

// Where RootTable's memory comes from; nullptr means none is to be had. Tests replace it.
using RootTableSource = uint16_t* (*)();
extern RootTableSource requestRootTable;
