// Where the run's texts, questions and member outcomes go: the program's reporter writes them
// to the screen as they are; another (the library's) may keep them from it and record instead
// what became of each member.
#pragma once

#include <optional>
#include <string_view>

// What e did with a member it took.
enum class MemberOutcome {
    extracted,
    damaged,              // cut short or failed its CRC (kept beside a file it must not replace)
    skippedUnsafeName,    // its name could reach outside the target
    skippedMethod,        // a method that cannot be decoded here
    skippedNoCrc,         // nothing to check its data against
    skippedCannotCreate,  // its file could not be made (a directory of that name, ...)
    skippedReadOnly,      // a read-only file of other attributes stands there
    skippedExisting,      // a file stands there that is kept: as new or newer, or kept always
    skippedAnswer,        // the user said N
};

class Reporter {
public:
    virtual ~Reporter() = default;
    // CP866 text for the error stream, and for standard output.
    virtual void error(std::string_view text) = 0;
    virtual void result(std::string_view text) = 0;
    // Bytes for standard output as they are.
    virtual void resultBytes(std::string_view bytes) = 0;
    // The next key of a question's answer; nothing at the end of input.
    virtual std::optional<char> key() = 0;
    // Whether a file standing at a member's place is never replaced, whatever the dates.
    virtual bool keepsExistingFiles() const { return false; }
    // What became of a member, by the DOS path of its output (its stored name where it has none).
    virtual void member(std::string_view /*path*/, MemberOutcome /*outcome*/) {}
};

// A progress mark, one byte for the error stream, through the run's reporter: what the
// commands' coders tick with.
void reportProgressMark(char mark);

// The reporter of the run: the program's own unless another is in use.
Reporter& reporter();
// Makes reporter the run's, nullptr the program's again; gives the one before.
Reporter* useReporter(Reporter* reporter);
