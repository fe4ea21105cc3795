#include "plan/freeze_plan.h"

#include <string_view>

#include "core/names.h"
#include "core/records.h"
#include "format/member_header.h"
#include "format/selection.h"
#include "plan/collect.h"
#include "platform/path.h"
#include "platform/stream.h"

namespace {

// The old archive's headers read a second time, beside the command's own reading. Any
// failure just ends the walk: it only makes the forecast less good.
class OldMembers {
public:
    OldMembers() {
        if (!FileState.backupName.empty())
            opened_ = platform::Stream::open(FileState.backupName, platform::OpenMode::read, archive_) ==
                      platform::Status::ok;
        advance();
    }

    bool atEnd() const { return !have_; }
    std::string_view storedName() const { return storedNameOf(header_); }
    std::string_view bareName() const {
        const std::string_view name = storedName();
        return name.substr(namePartStart(name));
    }
    uint32_t time() const { return memberTime(header_); }

    void advance() {
        have_ = opened_ && readHeaderOnly(archive_, header_);
        if (have_) have_ = archive_.seekBy(header_.packedSize());
    }

private:
    platform::Stream archive_;
    MemberHeader header_;
    bool opened_ = false;
    bool have_ = false;
};

PlannedFreeze planned(std::string path, std::optional<uint32_t> memberTime) {
    std::string host = platform::hostPath(path);
    return {std::move(path), std::move(host), memberTime};
}

}  // namespace

std::vector<PlannedFreeze> planMerge() {
    std::vector<PlannedFreeze> plan;
    // With switch c (always for a) every file goes in, and the old members do not matter.
    const bool always = SwitchFlags.flagC;
    std::optional<OldMembers> old;
    if (!always) old.emplace();
    for (const CollectedFile& file : Collection.files) {
        if (file.storedName().size() > maxStoredNameLength) continue;  // left out, never compared
        std::optional<uint32_t> memberTime;
        // The merge takes the old members before this file, and then the one of its name.
        while (old && !old->atEnd()) {
            const int c = compareCollected(file.bareName(), old->bareName(), file.storedName(), old->storedName());
            if (c < 0) break;
            if (c == 0) memberTime = old->time();
            old->advance();
            if (c == 0) break;
        }
        plan.push_back(planned(std::string(file.fullPath()), memberTime));
    }
    return plan;
}

std::vector<PlannedFreeze> planFreshen() {
    std::vector<PlannedFreeze> plan;
    const std::string home = CommandLine.homeDirectory.value_or("");
    for (OldMembers old; !old.atEnd(); old.advance()) {
        const std::string_view name = old.storedName();
        if (name.size() > maxStoredNameLength || !wouldMatchMember(name) || isTemporaryOfUpdate(name)) continue;
        plan.push_back(planned(home + std::string(name), SwitchFlags.flagC ? std::nullopt : std::optional(old.time())));
    }
    return plan;
}
