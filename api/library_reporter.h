// The library's reporter: nothing reaches the screen and no question is asked; what became of
// each member is handed to the caller's function, and the overwrite policy is the caller's.
#pragma once

#include <string>
#include <string_view>

#include "core/reporter.h"
#include "include/zrv.h"

class LibraryReporter : public Reporter {
public:
    LibraryReporter(zrv_member_callback callback, void* context, bool keepsExisting)
        : callback_(callback), context_(context), keepsExisting_(keepsExisting) {}

    void error(std::string_view /*text*/) override {}
    void result(std::string_view /*text*/) override {}
    void resultBytes(std::string_view /*bytes*/) override {}
    // A question the policies have not answered is answered N.
    std::optional<char> key() override { return 'N'; }
    bool keepsExistingFiles() const override { return keepsExisting_; }
    void member(std::string_view path, MemberOutcome outcome) override;

    // Whether a member was skipped or damaged.
    bool anyMissed() const { return missed_; }

private:
    zrv_member_callback callback_;
    void* context_;
    bool keepsExisting_;
    bool missed_ = false;
};
