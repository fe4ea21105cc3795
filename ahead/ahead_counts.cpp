#include "ahead/ahead_counts.h"

#include <optional>
#include <string>

#include "platform/calls.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace {

std::optional<std::string> reportPath() {
#ifdef ZRV_FAULT_INJECTION
    return platform::environmentValue("ZRV_AHEAD_COUNTS");
#else
    return std::nullopt;
#endif
}

}  // namespace

// Both are called from the destructors of the codings ahead, which nothing may leave by a
// throw: they take no Ctrl-Break (the next call takes it).
bool aheadCountsWanted() {
    const platform::HeldBreak held;
    return reportPath().has_value();
}

void reportAheadCounts(std::string_view coding, const AheadCounts& counts) {
    const platform::HeldBreak held;
    const std::optional<std::string> path = reportPath();
    platform::Stream report;
    if (!path || platform::Stream::open(*path, platform::OpenMode::createWrite, report) != platform::Status::ok)
        return;
    std::string line(coding);
    for (const auto& [name, count] : {std::pair{"steps", counts.steps}, {"taken", counts.taken}, {"own", counts.own},
                                      {"late", counts.late}, {"missed", counts.missed}, {"unused", counts.unused},
                                      {"refused", counts.refused}, {"files", counts.files}})
        line += " " + std::string(name) + "=" + std::to_string(count);
    line += "\n";
    report.write(line.data(), line.size());
    report.close();
}
