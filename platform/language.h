// The language of the program's texts, chosen by the user's locale: the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty, as the C library picks the messages' locale.
#pragma once

#include <string_view>

namespace platform {

enum class Language { russian, english };

// A locale whose language part is "en" ("en", "en_US.UTF-8", "en_GB@euro") gives English;
// every other one, C and POSIX included, and none at all give Russian, the original's texts.
Language languageOfLocale(std::string_view locale);
// The locale that names the messages' language, read from the environment at this call;
// empty when none of the three is set.
std::string_view messagesLocale();
// The language of this run, decided at the first call and kept for the rest of the process.
Language messageLanguage();

}  // namespace platform
