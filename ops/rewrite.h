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

// No update in progress: its files closed, its locks released, newestMemberTime 0, as at
// program start (a run that ended in a fatal error leaves them as they stood).
void resetRewrite();

// Follows the archive name's links (an archive name that is a symbolic link becomes the name
// of the link's target, so the update replaces the target and the link survives) and opens the archive for reading and writing as
// FileState.archiveStream under this run's update lock, waiting while another update of it
// runs; refuses the update, naming them all, when an interrupted update left files of it.
// The status of the open (notFound: there is no archive yet).
platform::Status openArchiveForUpdate();
// The same for f and d, which need an existing archive.
void openForUpdate();
// Makes the backup, the archive's name followed by ".)1(" beside it (a second link to it, or
// the archive renamed where the host has no links), and opens it for reading.
void renameToBackup();
// Creates the temporary archive, private and new: the archive's name followed by ".)2("
// beside it, or with switch w in the work directory with a tag of this user and the archive's
// directory before the ".)2(". A file of that name that this run did not make is never touched.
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
