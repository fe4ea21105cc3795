// Which stored names the stubs can extract under the name they were stored with. DOS makes a
// file only of an 8.3 name: it truncates a longer part and refuses a second dot, so any other
// name comes out under another name, or not at all.
#pragma once

#include <string_view>

// One to eight characters, then optionally a dot and one to three more, none of them one that
// DOS refuses in a name: control characters, the blank, " * + , . / : ; < = > ? [ \ ] | (the
// dot apart from the one before the extension). Bytes are taken one by one, as DOS takes them.
// A device's name (CON, NUL, LPT1 and the others, with any extension) names no file.
bool isDosName(std::string_view name);

// The small stub extracts a bare name, or shows the member named "!" on the screen.
bool smallStubCanCreate(std::string_view name);

// The large stub makes each directory of the name (with its option x) and the file: after the
// drive prefixes and separators it drops in front, every part between backslashes or slashes
// (two-byte characters paired from the first byte, as the stub pairs them) is a DOS name, or
// "." or "..", which the stub resolves or refuses itself; the last part names the file.
bool largeStubCanCreate(std::string_view name);
