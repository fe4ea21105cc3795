/*
 * Walks the old archive member by member, copying each one that matchMember does not select, and
 * passes the number left out to commitArchive.
 */
#include "ops/delete.h"

#include "core/messages.h"
#include "core/records.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "ops/rewrite.h"

void deleteMembers() {
    uint32_t count = 0;
    openForUpdate();
    // With no names given the command ends here, before renameToBackup and createTempArchive have
    // run.
    if (CommandLine.patternCount <= 0) fatalError(errNoFileName);
    printNotice(textOf(textRewritingArchive), CommandLine.archiveName);
    renameToBackup();
    createTempArchive();
    while (readOldMember()) {
        if (matchMember(memberName)) {
            printNotice(textOf(textDeleting), shownName(memberName));
            ++count;
            skipOldMember();
        } else {
            copyMember();
        }
    }
    commitArchive(count);
}
