// The table of texts: both languages for every id, the Russian texts the original's bytes, and
// the locale variables that choose between them.
#include "core/texts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/language.h"
#include "tests/support/hex_text.h"

namespace {

using platform::Language;
using testsupport::hexBytes;

// Checks the text table row by row, then how a locale name gives a language, then which
// environment variable supplies that name. The parts fit together: messagesLocale yields a locale
// name, languageOfLocale turns it into a Language, and textOf takes that Language with an id. The
// last test changes variables of the whole process, so it runs in a fixture that saves and
// restores them.
TEST(TextTable, EveryIdHasARussianAndAnEnglishText) {
    // The size must hold before the loop runs, because the loop indexes the table up to
    // textIdCount.
    ASSERT_EQ(textTable().size(), static_cast<std::size_t>(textIdCount));
    for (int i = 0; i < textIdCount; ++i) {
        const auto id = static_cast<TextId>(i);
        // A row's position must equal its id, so a new id has to take the same place in the enum
        // and in the table.
        EXPECT_EQ(textTable()[i].id, id) << "row " << i;
        // Both null checks are ASSERTs because building a std::string from a null pointer further
        // down is undefined. The Russian text is checked for null alone, the English one for being
        // empty too.
        ASSERT_NE(textOf(id, Language::russian), nullptr) << "id " << i;
        ASSERT_NE(textOf(id, Language::english), nullptr) << "id " << i;
        EXPECT_NE(std::string(textOf(id, Language::english)), "") << "id " << i;
    }
}

// The CP866 bytes the original printed, written out byte by byte (not through the _cp866
// literal that the table itself uses), with the blanks at the ends that screens rely on.
TEST(TextTable, RussianTextsAreTheOriginalsBytes) {
    // A hex escape swallows every hex digit that follows it, so a byte followed by a literal 0-9,
    // a-f or A-F needs the string split in two at that point.
    const struct {
        TextId id;
        const char* bytes;
    } cases[] = {
        {errBadSwitch, "\x8D\xA5\xA2\xA5\xE0\xAD. switch"},
        {errCtrlBreak, "\x86\xAC\xAC\xA8\xE2\xA5 Ctrl/Break "},
        {errTargetDiskFull, "\x84\xA8\xE1\xAA \xAD\xA0\xA7\xAD\xA0\xE7\xA5\xAD\xA8\xEF "
                            "\xAF\xA5\xE0\xA5\xAF\xAE\xAB\xAD.\nTerminate and left temporary"},
        {textExtensionQuestion, "  \x90\xA0\xE1\xE8\xA8\xE0\xA5\xAD\xA8\xA5 \xA0\xE0\xE5\xA8\xA2\xA0 (%s)   "
                                "\xAD\xA5   '.ZRV'.    \x8F\xE0\xAE\xA4\xAE\xAB\xA6\xA8\xE2\xEC  ? [Y/N] "},
        {textMelting, "\x8F\xAB\xA0\xA2\xA8\xAC  "},
        {textMelted, "\x90\xA0\xE1\xAF\xAB-\xA8"},
        {textTesting, "\x8F\xE0\xAE\xA2\xA5\xE0\xAA\xA0"},
        {textTested, "\x8F\xE0\xAE\xA2-\xA5\xAD"},
        {textFreezing, "\x87\xA0\xAC\xA5\xE0\xA7\xA0\xA5\xE2"},
        {textFrozen, "\x87\xA0\xAC\xA5\xE0\xA7(%3u%%)\n"},
        {textSkippedExisting, "\x8F\xE0\xAE\xAF\xE3\xE9\xA5\xAD: '%s' : \x92\xA0\xAA\xAE\xA9 \xE4\xA0\xA9\xAB "
                              "\xE3\xA6\xA5 \xA5\xE1\xE2\xEC.    \n"},
        {textListingColumns, "  \x88\xAC\xEF           \x8E\xE0\xA8\xA3\xA8\xAD\xA0\xAB    \x80\xE0\xE5\xA8\xA2   "
                             "% \xAE\xE2    \x84\xA0\xE2\xA0     \x82\xE0\xA5\xAC\xEF  \x80\xE2\xE0. "
                             "\x92\xA8\xAF   CRC\n"},
        {textSkippedNoCp866Form, "\x8F\xE0\xAE\xAF\xE3\xE9\xA5\xAD\xAE, \xA8\xAC\xEF \xA1\xA5\xA7 \xE4\xAE\xE0\xAC\xEB "
                                 "\xA2 \xAA\xAE\xA4\xAE\xA2\xAE\xA9 \xE1\xE2\xE0\xA0\xAD\xA8\xE6\xA5 866"},
        {errReadOnly, "Read only!"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hexBytes(textOf(c.id, Language::russian)), hexBytes(c.bytes)) << "id " << c.id;
}

// The language part must be exactly "en", ended by '_', '.', '@' or the end of the name. "eng" and
// "english" give Russian, so comparing the first two letters would not be enough.
TEST(MessageLanguage, EnglishOnlyForALocaleWhoseLanguageIsEn) {
    const struct {
        const char* locale;
        Language language;
    } cases[] = {
        {"en", Language::english},
        {"en_US.UTF-8", Language::english},
        {"en_GB", Language::english},
        {"en_IE@euro", Language::english},
        {"en.UTF-8", Language::english},
        {"C", Language::russian},
        {"POSIX", Language::russian},
        {"C.UTF-8", Language::russian},
        {"ru_RU.UTF-8", Language::russian},
        {"de_DE.UTF-8", Language::russian},
        {"eng", Language::russian},
        {"english", Language::russian},
        {"", Language::russian},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::languageOfLocale(c.locale), c.language) << '"' << c.locale << '"';
}

// Sets the three variables (none: unset) for one test and puts back what was there.
class LocaleVariables : public testing::Test {
protected:
    // The order is that of precedence, and each index is shared with saved_.
    static constexpr const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};

    // The value is copied into a string, since a later setenv or unsetenv may invalidate the
    // pointer getenv returned. An unset variable leaves its slot without a value, which keeps it
    // distinct from one set to "".
    void SetUp() override {
        for (int i = 0; i < 3; ++i)
            if (const char* value = std::getenv(names[i])) saved_[i] = value;
    }
    // GoogleTest calls this after a failed assertion too, so later tests find the environment as
    // it was.
    void TearDown() override {
        for (int i = 0; i < 3; ++i) put(names[i], saved_[i] ? saved_[i]->c_str() : nullptr);
    }
    // Null removes the variable, while "" leaves it present but empty. The final 1 makes setenv
    // replace an existing value.
    static void put(const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // All three are written on every call, so no row inherits a value from the row before or from
    // the shell.
    static void set(const char* all, const char* messages, const char* lang) {
        put("LC_ALL", all);
        put("LC_MESSAGES", messages);
        put("LANG", lang);
    }

    std::optional<std::string> saved_[3];
};

TEST_F(LocaleVariables, LcAllBeatsLcMessagesBeatsLang) {
    const struct {
        const char* all;
        const char* messages;
        const char* lang;
        // The name messagesLocale must return; with nothing set it is "" and not null.
        const char* chosen;
    } cases[] = {
        {"C", "en_US.UTF-8", "en_US.UTF-8", "C"},
        {"en_GB", "C", "ru_RU.UTF-8", "en_GB"},
        {nullptr, "en_US.UTF-8", "C", "en_US.UTF-8"},
        {nullptr, "C", "en_US.UTF-8", "C"},
        {nullptr, nullptr, "en_US.UTF-8", "en_US.UTF-8"},
        // A variable set to nothing counts as not set.
        {"", "", "en_US.UTF-8", "en_US.UTF-8"},
        {"", "en", "C", "en"},
        {nullptr, nullptr, nullptr, ""},
    };
    // In the row {"", "en", "C"} the empty LC_ALL is passed over and LC_MESSAGES supplies "en", so
    // LANG is not consulted.
    for (const auto& c : cases) {
        set(c.all, c.messages, c.lang);
        EXPECT_EQ(platform::messagesLocale(), c.chosen)
            << "LC_ALL=" << (c.all ? c.all : "(unset)") << " LC_MESSAGES=" << (c.messages ? c.messages : "(unset)")
            << " LANG=" << (c.lang ? c.lang : "(unset)");
    }
}

}  // namespace
