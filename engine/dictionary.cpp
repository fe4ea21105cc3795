/*
 * Gives the inline tree code callable names and manages the root table's lifetime: resetDictionary
 * must succeed before any insert, and again after releaseDictionary.
 */
#include "engine/dictionary.h"

#include <new>

#include "engine/dictionary_internal.h"

namespace {

// Array new, because RootTable frees with delete[].
uint16_t* allocateRootTable() { return new (std::nothrow) uint16_t[RootTableSize]; }

}  // namespace

RootTableSource requestRootTable = allocateRootTable;

bool resetDictionary(DictionaryRecord& d) {
    if (d.RootTable == nullptr) d.RootTable.reset(requestRootTable());
    if (d.RootTable == nullptr) return false;
    for (int i = 0; i < RootTableSize; ++i) d.RootTable[i] = NilNode;
    // Old child links may stay: beginInsert clears them, and deleteNode stops at a NilNode parent.
    for (int i = 0; i < WindowSize; ++i) d.node[i].parent = NilNode;
    return true;
}

void releaseDictionary(DictionaryRecord& d) { d.RootTable.reset(); }

void insertString(DictionaryRecord& d, const SlidingWindowRecord& window, int r) {
    dictionary_internal::insertNode<false>(d, window.bytes, r);
}

void insertAndFindMatch(DictionaryRecord& d, const SlidingWindowRecord& window, int r) {
    // In an empty tree matchLength becomes 0 and matchPosition keeps its old value.
    dictionary_internal::insertNode<true>(d, window.bytes, r);
}

void deleteString(DictionaryRecord& d, int p) { dictionary_internal::deleteNode(d, p); }
