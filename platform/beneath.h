// Output files made below a directory that the user named, never through a symbolic link
// below it. The named directory (a DOS-form prefix: "" for the current directory, else ending
// in a separator or a drive) is reached as the user wrote it, links and all: the user chose
// it. Beneath it every component is opened relative to its parent without following a link
// (openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS, else openat with O_NOFOLLOW one
// component at a time), so a link in a directory part is refused, never entered, and a link at
// the final name is replaced, never written through. Modes and times are set through the
// file's own descriptor. The directory last walked to stays open while the run keeps what it
// learns (see lookup_cache.h), so that the next file in it costs no walk.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace platform {

// True when a directory on the way from dosBase to dosPath (a path below it) exists already
// as a symbolic link: output there would land outside the named directory. Directories still
// missing, and a file where a directory should be, are the caller's to make or refuse.
bool reachesThroughLink(std::string_view dosBase, std::string_view dosPath);

// Makes the directory dosDirectory, below dosBase, inside its parent reached without a link.
Status makeDirectoryBeneath(std::string_view dosBase, std::string_view dosDirectory);

// The attributes of the regular file at dosPath below dosBase, as DOS sets them (only the
// read-only bit has an effect); a link or a directory there is left as it is.
Status setAttributesBeneath(std::string_view dosBase, std::string_view dosPath, uint16_t attributes);

// A new file, opened for writing, that is to take the place of dosPath (below dosBase) once it
// is complete, made in the directory of dosPath reached without a link: an unnamed file where
// the host allows it (temporary comes back empty), else one under an unused temporary name
// there (temporary is its DOS path). exists: no unused name was found.
Status createOutput(std::string_view dosBase, std::string_view dosPath, Handle& handle, std::string& temporary);

// The directory that createOutput would make dosPath's file in, reached the same way, opened
// anew (a handle of the caller's that names nothing and allows no reading): helpers make
// files in it as createOutput would.
Status openOutputDirectory(std::string_view dosBase, std::string_view dosPath, Handle& directory);
// Whether dosPath's file would be made in the very directory open as directory (from
// openOutputDirectory): a file made there stands for one that createOutput would make.
bool isOutputDirectory(std::string_view dosBase, std::string_view dosPath, Handle directory);

// Puts the complete output open on handle (made by createOutput, with its temporary name) at
// dosPath in one step, replacing what is there: a link there goes, its target untouched. A
// directory or a read-only file at dosPath is refused as access denied. Given attributes, the
// file first gets the mode of the regular file it replaces, or of a new file, with their
// read-only bit applied; without, it keeps the mode of a new file. The handle stays open.
Status commitOutput(Handle handle, std::string_view dosBase, std::string_view dosPath, std::string_view temporary,
                    std::optional<uint16_t> attributes);

// Puts the complete output open on handle (made by createOutput, with its temporary name) at
// dosPath in one step, only where nothing is there yet: exists when the name is taken.
Status commitOutputAsNew(Handle handle, std::string_view dosBase, std::string_view dosPath,
                         std::string_view temporary);

// Puts the complete output open on handle (made by createOutput, with its temporary name)
// beside dosPath under a name that nothing has yet, dosPath with ".BAD" added (".BAD2" and on
// when that is taken), and leaves what stands at dosPath as it is. keptPath: the DOS path it got.
Status keepOutputBeside(Handle handle, std::string_view dosBase, std::string_view dosPath, std::string_view temporary,
                        std::string& keptPath);

// Closes the directories held open: what the run learnt of them goes as the run ends keeping
// it or starts afresh (keepLookups).
void releaseHeldDirectories();

// Tests only: take the ways of a host without openat2 (a walk one component at a time), of
// one without unnamed files (temporary names), and of a kernel that names unnamed files only
// through /proc; all off by default.
void takeFallbacks(bool walkByComponents, bool namedTemporaries, bool linkThroughProc = false);

}  // namespace platform
