// The two extractor stubs as the builder carries them: ready-to-run DOS program images that
// run at offset 100h of the PSP segment, assembled from sfx/stubs/ during the build.
#pragma once

#include <cstddef>
#include <cstdint>

struct StubImage {
    const uint8_t* bytes;
    std::size_t length;
    uint16_t workParagraphs;  // memory the stub needs behind its load image
    uint16_t initialSp;       // the stack pointer its EXE header starts it with
    uint16_t longestHeader;   // the largest header size byte its header buffer takes
};

// Used without switch x: extracts from memory, bare names only.
const StubImage& smallStubImage();
// Used with switch x: reads its own file, with directories, options and the key word.
const StubImage& largeStubImage();

// Where the large stub's own-name field lies in its image, and its width.
inline constexpr std::size_t ownNameOffset = 0x34;
inline constexpr std::size_t ownNameWidth = 12;
// Where the small stub's imageParagraphs word lies in its image.
inline constexpr std::size_t imageParagraphsOffset = 2;
