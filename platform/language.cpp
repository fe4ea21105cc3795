/*
 * Picks the language of the program's texts from the locale variables in the environment.
 */
#include "platform/language.h"

#include <cstdlib>

namespace platform {

Language languageOfLocale(std::string_view locale) {
    // With no separator find_first_of gives npos and substr keeps the whole text: "en" matches,
    // "english" does not.
    const std::string_view language = locale.substr(0, locale.find_first_of("_.@"));
    return language == "en" ? Language::english : Language::russian;
}

std::string_view messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

Language messageLanguage() {
    static const Language language = languageOfLocale(messagesLocale());
    return language;
}

}  // namespace platform
