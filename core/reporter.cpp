#include "core/reporter.h"

#include "core/messages.h"
#include "platform/console.h"
#include "platform/stream.h"

namespace {

// The screen: the error stream, standard output (a failed write to it is a write error like
// any other) and the keyboard.
class ScreenReporter : public Reporter {
public:
    void error(std::string_view text) override { platform::writeErrorText(text); }
    void result(std::string_view text) override {
        if (!platform::Stream::standardOutput().writeText(text)) fatalError(errCannotWrite, standardOutputName);
    }
    void resultBytes(std::string_view bytes) override {
        if (!platform::Stream::standardOutput().write(bytes.data(), bytes.size()))
            fatalError(errCannotWrite, standardOutputName);
    }
    std::optional<char> key() override { return platform::readKey(); }
};

ScreenReporter screen;
Reporter* current = &screen;

}  // namespace

Reporter& reporter() { return *current; }

void reportProgressMark(char mark) { current->error(std::string_view(&mark, 1)); }

Reporter* useReporter(Reporter* reporter) {
    Reporter* before = current == &screen ? nullptr : current;
    current = reporter ? reporter : &screen;
    return before;
}
