// What the program learns of host directories while it runs, so that a name is found in memory
// instead of by listing its directory for every file: each directory's names by DOS name (kept
// per directory, whichever path leads to it), and the host spellings of DOS directory parts.
// The program's own creates, renames and deletes are taken in as they happen; changes made by
// other processes during the run are not looked for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace platform {

// On, what is learnt is kept until it is switched off (the program keeps it for its run). Off,
// the default, every look reads the host afresh, as a test needs that changes files and the
// current directory between looks. Either way what was learnt before, the directories held
// open included, is forgotten: a run switches it on at its start.
void keepLookups(bool on);
// Whether what is learnt is kept: other things learnt for the run follow the same switch.
bool keepingLookups();

// True when the names of a host directory ("" for the current one, else ending in "/") are
// kept already, so that hostNamesOf costs no call to the host.
bool listingKept(const std::string& hostDirectory);
// The names in a host directory whose CP866 form, upper-cased, is upperName, in byte order.
// The directory is listed once and kept. notFound when there is no such directory, another
// failure when it cannot be read.
Status findHostNames(const std::string& hostDirectory, std::string_view upperName, std::vector<std::string>& names);
// The same with none where the directory cannot be read, for resolving a path: the call that
// then uses the path meets the failure itself.
std::vector<std::string> hostNamesOf(const std::string& hostDirectory, std::string_view upperName);

// The host spelling of a DOS directory part (the path up to its last separator) that was found
// before, or null.
const std::string* knownHostDirectory(std::string_view dosDirectory);
// Keeps the host spelling of a DOS directory part whose components all exist, found through
// components of these upper-cased DOS names: a change to a name of one of them forgets it.
void rememberHostDirectory(std::string_view dosDirectory, const std::string& hostDirectory,
                           const std::vector<std::string>& upperComponents);

// The host path of the DOS path resolved last, while nothing has changed since, or null; and
// that path kept.
const std::string* knownHostPath(std::string_view dosPath);
void rememberHostPath(std::string_view dosPath, const std::string& hostPath);

// The program's own changes, by host path: a name made or removed, a file put under another
// name, and a name of any kind (a directory too) moved.
void noteNameAdded(std::string_view hostPath);
void noteNameRemoved(std::string_view hostPath);
void noteFileMoved(std::string_view fromHostPath, std::string_view toHostPath);
void noteNameMoved(std::string_view fromHostPath, std::string_view toHostPath);

}  // namespace platform
