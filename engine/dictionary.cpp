/*
 * Runs the inlined tree insert and delete on one coder context's dictionary and window;
 * resetDictionary must come first, as inserts use RootTable unchecked.
 */
#include "engine/dictionary.h"

#include <new>

#include "core/messages.h"
#include "engine/coder_context.h"
#include "engine/dictionary_internal.h"

namespace {

uint16_t* allocateRootTable() { return new (std::nothrow) uint16_t[RootTableSize]; }

}  // namespace

// The record's unique_ptr frees the table with delete[], so a replacement must return memory from
// new[].
RootTableSource requestRootTable = allocateRootTable;

void resetDictionary(CoderContext& coder) {
    DictionaryRecord& d = coder.Dictionary;
    if (d.RootTable == nullptr) d.RootTable.reset(requestRootTable());
    if (d.RootTable == nullptr) failCoder(coder, errOutOfMemory);
    for (int i = 0; i < RootTableSize; ++i) d.RootTable[i] = NilNode;
    // The parent alone marks a position as in no tree; stale child links are harmless, since an
    // insert resets them.
    for (int i = 0; i < WindowSize; ++i) d.node[i].parent = NilNode;
}

void releaseDictionary(CoderContext& coder) { coder.Dictionary.RootTable.reset(); }

// Position r must be in no tree: the insert clears its child links, which would cut off its
// subtrees.
void insertString(CoderContext& coder, int r) {
    dictionary_internal::insertNode<false>(coder.Dictionary, coder.SlidingWindow.bytes, r);
}

void insertAndFindMatch(CoderContext& coder, int r) {
    dictionary_internal::insertNode<true>(coder.Dictionary, coder.SlidingWindow.bytes, r);
}

void deleteString(CoderContext& coder, int p) { dictionary_internal::deleteNode(coder.Dictionary, p); }
