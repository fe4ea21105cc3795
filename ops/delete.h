// Command d: the members selected by the command line's names are left out of a new archive.
#pragma once

void deleteMembers();
