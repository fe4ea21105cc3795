// The one writer of FileState: the files that this run makes and may have to remove again, the
// archive's backup, and the streams that the clean-up of fatalError closes. Each step records a
// file right after the call that made it and clears it right after the call that ended it, so
// a Ctrl-Break at any platform call finds the record telling the truth.
//
// The states of the record, and what fatalError does in each (in this order):
//
//   fields set                         what it means                    fatalError
//   copyingToArchive, copyName,        the new archive is being copied  writes the copy-failure
//     archiveStream                    from the work directory into     banner first; deletes
//                                      copyName, beside the archive     copyName; exit code 3
//                                      (or linked to from the archive's
//                                      name while copyName is empty)
//   memberStream                       a file read, standard output,    closes it
//                                      the null device, an output not
//                                      named yet (see writeBeside)
//   memberStream, outputName           a file this run made for output  closes it; a reading
//                                      (the viewer's, or one written    command deletes
//                                      beside its target)               outputName
//   archiveStream                      the archive read, or in an       closes it
//                                      update the old archive
//   backupName, archiveInPlace         the backup is a second link to   deletes the backup
//                                      the archive, or the archive's
//                                      name holds the new archive
//   backupName alone                   the archive renamed to the       renames it back to the
//                                      backup (the host has no links)   archive's name
//   tempArchiveStream, tempArchiveName the temporary archive this run   closes it; deletes it
//                                      made                             (kept in the copy phase)
//
// A kill runs no clean-up. What it can leave besides the archive, old or new, under its own
// name: the backup (a link to the old archive, or the old archive itself on a host without
// links) and temporary archives, all under names of that archive's own, which the next update
// of it names and refuses; and, in the copy from the work directory, a symbolic link at the
// archive's name to the complete new archive there.
//
// readingName and writingName, the names that read and write errors quote, are set by the
// code that reads or writes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file.h"
#include "platform/stream.h"

// Streams that the clean-up only closes: the archive being read, the file being added, the
// output of p and t. nullptr clears the field.
void trackArchiveStream(platform::Stream* stream);
void trackMemberStream(platform::Stream* stream);

// Claims name as a new private file (mode 0600) opened for reading and writing, recorded as
// the temporary archive or as the output. FatalError 7 when it cannot be had (25 when access
// is denied): a file of that name that this run did not make is never emptied or removed.
void claimTempArchive(const std::string& name, platform::Stream& stream);
void claimOutputFile(const std::string& name, platform::Stream& stream);
// The same for a file of the run's own in a directory others may share (the viewer's, the
// self-extractor's temporary): directory + base + extension, or where that is taken (a killed
// run's leftover, another user's file) the first free of base1, base2 and on. Gives the name.
std::string claimFreeOutputFile(const std::string& directory, std::string_view base, std::string_view extension,
                                platform::Stream& stream);
std::string claimFreeTempArchive(const std::string& directory, std::string_view base, std::string_view extension,
                                 platform::Stream& stream);

// Output that replaces target only when complete: a new file in target's directory, reached
// from base (the directory the user named, a DOS prefix of target) without following a
// symbolic link below it (see platform/beneath.h); unnamed where the host allows, else under
// an unused temporary name, which is recorded as the output. The status of the create.
platform::Status writeBeside(std::string_view base, std::string_view target, platform::Stream& stream);
// The complete file open as handle, made in the directory open as directory (from
// platform::openOutputDirectory), becomes target's output as writeBeside would have made it,
// recorded and attached to stream, where target's file would be made in that very directory:
// true. False: nothing changes, and handle stays the caller's.
bool adoptBeside(std::string_view base, std::string_view target, platform::Handle directory, platform::Handle handle,
                 platform::Stream& stream);
// The complete file open as handle becomes the output in place of the new one writeBeside
// made, which goes, leaving nothing: only where that one is unnamed and the two alike
// (platform::alikeForLinking), so that the file gets its name, mode and owner as the one made
// would have. False: the output stays as it is, and handle the caller's.
bool takeOverOutput(platform::Handle handle);
// The complete output takes target's place, replacing a file there (a link there is replaced,
// never written through), and is closed; from then on it is no output of the clean-up's. Given
// attributes, it first gets the mode of the file it replaces, else of a new file, with their
// read-only bit. The status of the commit (still recorded on failure), then of the close.
platform::Status commitBeside(std::string_view base, std::string_view target,
                              std::optional<uint16_t> attributes = std::nullopt);
// The complete output takes target's name where nothing has it yet (exists otherwise), and is
// closed, like a commit.
platform::Status commitBesideAsNew(std::string_view base, std::string_view target);
// The complete output that must not replace target (a damaged member over an existing file)
// is kept beside it under a name not yet taken, given in keptName, and closed, like a commit.
platform::Status keepBeside(std::string_view base, std::string_view target, std::string& keptName);

// Closes and deletes the file and clears its record; the status of the delete.
platform::Status releaseOutputFile();
platform::Status releaseTempArchive();
// The temporary archive is no longer the clean-up's to remove: it has been renamed into
// place, or it is the only copy of the new archive.
void keepTempArchive();

// Makes backup a second link to the archive, or where the host refuses links renames the
// archive to it; the status (exists: the backup name is taken).
platform::Status makeBackup(std::string_view archive, const std::string& backup);
// The update changed nothing: the old archive stays under its name, the very same file (a
// linked backup is deleted, a renamed one goes back). Cleared when that worked; a linked one
// whatever the result.
platform::Status restoreBackup(std::string_view archive);
// The archive's name now holds the new archive (or, every member deleted, nothing): the
// backup is only a spare, which the clean-up deletes.
void archiveReplaced();
// Deletes the backup; cleared whatever the result.
platform::Status removeBackup();

// The copy of the new archive from the work directory begins: from now on a failure keeps
// the temporary archive, with exit code 3, and deletes the file recorded as the copy.
void enterCopyPhase();
// name, beside the archive, is the copy's: a link to the temporary archive that is to take
// the archive's name while the copy is made, or, with a stream, the copy itself, claimed like a
// temporary. Empty: there is none (the link has taken the archive's name).
void recordCopy(const std::string& name);
void claimCopy(const std::string& name, platform::Stream& copy);
// The copy is complete and in place.
void leaveCopyPhase();
