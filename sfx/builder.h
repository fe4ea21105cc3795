// Command s: turns an archive into a self-extracting DOS program, one of the two extractor
// stubs followed by the selected members.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "format/member_header.h"
#include "sfx/stub_images.h"

// A small-stub file longer than this (stub and members) is an EXE: DOS loads no larger COM.
inline constexpr uint32_t largestComFile = 65152;
inline constexpr std::size_t exeHeaderLength = 32;
// The most memory DOS gives a program, in paragraphs from its PSP to the end of its block:
// the 640 KB of conventional memory less what DOS keeps below the first program (192h
// paragraphs at the least, with the DOS kernel in high memory) and the control block in the
// last paragraph.
inline constexpr uint64_t largestProgramBlock = 0x9FFF - 0x192;

// Builds the self-extracting file from CommandLine.archiveName (see the README for the forms).
void makeSelfExtractor();

// The EXE header that starts the stub like a COM file: CS = SS = PSP, IP = 100h.
// loadImageSize counts the header itself.
std::array<uint8_t, exeHeaderLength> sfxExeHeader(uint32_t loadImageSize, const StubImage& stub);

// Whether a small form of total bytes (stub and members) loads and runs: the whole file is in
// memory, so DOS needs one block for the PSP, the load image in whole 512-byte pages of its EXE
// form (a COM form needs less) and the stub's work area behind it.
bool smallFormFits(uint64_t total);

// The small stub with imageParagraphs set for a file of stub and members of total bytes.
std::vector<uint8_t> patchedSmallStub(uint32_t total);
// The large stub with the file's own name (no directory, at most 12 characters) in it.
std::vector<uint8_t> patchedLargeStub(std::string_view ownName);

// Cuts the directory part off the stored name of a header (everything up to the last
// backslash that is not the second byte of a two-byte character), keeping the bytes behind
// the name right behind it; a new checksum. A name without a backslash stays as it is.
void cutToBareName(MemberHeader& header);

// DIR\NAME.ZRV with home D:\OUT\ gives D:\OUT\NAME.EXE.
std::string sfxOutputName(const std::string& archiveName, const std::string& home, bool exe);

// The longest key word that keeps the first header within reach of the reading commands
// (lastFirstHeaderOffset).
std::size_t longestKeyword();
