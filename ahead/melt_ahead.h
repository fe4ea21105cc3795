// Melting ahead: while t, p, and e where no question can be asked (switch m) walk the archive,
// helpers walk its headers a second time and melt the coming members that the reading plan
// decodes, each into memory or, past a size bound, into a private scratch file (discarding,
// as t does, into nothing: only the CRC counts). The main thread does every step of the walk
// as before and takes a helper's output in place of decoding when the helper melted the very
// member it is at; anything else it decodes itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "format/member_header.h"
#include "plan/reading_plan.h"
#include "platform/stream.h"

class MeltAhead;

// A helper's finished file of the member, of the very bytes its output is to get, and the
// directory it was made in (one that outputsGoTo named; noHandle: the target directory).
struct AheadFile {
    platform::Handle file = platform::noHandle;  // none: no such file to offer
    platform::Handle directory = platform::noHandle;
};

// Takes a helper's finished file of the member (of the very bytes its output is to get) as
// that output, in place of writing them: true when it did, the handle its own from then on.
using MemberFileTaker = std::function<bool(platform::Handle file)>;

// While it lives the command melts ahead, when it codes on more than one thread
// (codingThreads); made only for a command that asks no questions. archive stands at its
// first header; plan is the command's, and outlives this. intoFiles: the helpers melt each
// member into an unnamed file of its own in the plan's target directory, for the command to
// take as the member's output where it can.
class MeltingAhead {
public:
    MeltingAhead(platform::Stream& archive, const ReadingPlan& plan, bool discard, bool intoFiles = false);
    ~MeltingAhead();
    MeltingAhead(const MeltingAhead&) = delete;
    MeltingAhead& operator=(const MeltingAhead&) = delete;

    // extractMembers' decoding of the member of this header, whose packed data begins at
    // dataOffset, into output: true when the output came from a helper's melt, written to
    // output (nothing when discarding; the helper's file itself when takeFile takes it) with
    // the progress marks drawn, and EngineIo's CRC and remaining count left as the decoder
    // leaves them; false when the member is to be decoded here.
    bool write(int64_t dataOffset, const MemberHeader& header, platform::Stream& output,
               const MemberFileTaker& takeFile = {});
    // With intoFiles, at the member of this header, before its output is made: the helper's
    // file of it, which write offers to takeFile again (the job's until that takes it).
    AheadFile fileFor(int64_t dataOffset, const MemberHeader& header);
    // With intoFiles: outputs go to the directory dosDirectory (a DOS prefix, "" or ending in
    // a separator), open as directory, whose handle this takes: the helpers make the files of
    // the members there in it, and those of directories not named (or no longer held, past a
    // bound) in the target.
    void outputsGoTo(const std::string& dosDirectory, platform::Handle directory);
    // Whether outputsGoTo named dosDirectory, and it is held.
    bool knowsDirectory(const std::string& dosDirectory) const;

private:
    std::unique_ptr<MeltAhead> melting_;  // none on one thread
};
