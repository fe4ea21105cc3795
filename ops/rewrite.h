// The archive rewrite shared by every updating command: the archive gets a backup, a complete
// new archive is written into a temporary file, and the commit puts it in place with one
// rename over the archive's name. Each step leaves the file state such that the fatal-error
// clean-up can undo it, and at every instant, a kill or a power loss included, the archive's
// name holds the complete old or the complete new archive.
#pragma once

#include <cstdint>

#include "format/member_header.h"
#include "platform/stream.h"

// The newest member time stamp written to the new archive, frozen or copied.
extern uint32_t newestMemberTime;

// An archive name that is a symbolic link becomes the name of the link's target, so the
// update replaces the target and the link survives. An existing archive's host spelling
// becomes the one a new archive file takes.
void followArchiveLink();
// The stream of the old archive: probed or opened for the update, then read as the backup.
platform::Stream& oldArchiveFile();
// Opens the existing archive for reading and writing as FileState.archiveStream (f and d).
void openForUpdate();
// Makes the backup "ZORVA.)1(" beside the archive (a second link to it, or the archive
// renamed where the host has no links) and opens it for reading.
void renameToBackup();
// Creates the temporary archive "ZORVA.)2(" (in the work directory with switch w), private
// and new: a file of that name that this run did not make is never touched.
void createTempArchive();

// Reads the next old member's header from the backup; false at its end. An old archive
// whose walk would stop at a header that is not one, before the end of the file, is refused:
// the members behind it would be lost.
bool readOldMember();
// Steps over the data of the old member read last.
void skipOldMember();
// Writes the old member read last unchanged to the temporary archive.
void copyMember();
// The temporary archive must stand right behind the member just written with this header:
// a position lost on the way (a file call that failed unseen) would misplace every later
// member, so it is a write error.
void checkMemberEnd(const MemberHeader& header);

// Closes an archive file, giving it newestMemberTime first with switch t; false when pending
// output could not be written or the close failed.
bool closeArchiveFile(platform::Stream& stream);
// Ends the update; count is the number of members added, replaced or removed (0 leaves the
// archive as it was).
void commitArchive(uint32_t count);
