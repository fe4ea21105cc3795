// The usage screen, written to standard output in one piece; its command lines come from the
// command table.
#include "driver/usage.h"

#include <cassert>
#include <string>
#include <string_view>
#include <vector>

#include "core/messages.h"
#include "driver/commands.h"
#include "platform/codepage.h"

namespace {

// 23 lines; blanks at the ends of lines are part of the screen, the last line has no line end.
// The command lines go between the head and the tail.
constexpr const char* screenHead =
    "Zorva  version 1.14\n"
    "================================================================  07/15/89  ===\n"
    "               <<<   Высокоэффективная программа-архиватор   >>>\n"
    "===============================================================================\n"
    "Запуск:  ZRV [<команда>] [{{/|-}{<switch>[-|+|2|<option>]}}...] <имя архива>  \n"
    "             [{<имя диска >:}|{<home_directory_name>\\}] [<путь> ...]     \n"
    "-------------------------------------------------------------------------------\n"
    "  <команда>\n"_cp866;
constexpr const char* screenTail =
    "  <switch>\n"
    "     r: Повторение сбора файлов         w: Назн-е рабочей дир-ии\n"
    "     x: Позволить расширенные имена     m: Не выводить сообщений\n"
    "     p: Разл-ть имена с полным путем    c:skip time-stamp Check\n"
    "     a: Позволить любые атрибуты файлов v: Смотреть файлы друг.утилитами\n"
    "     n: Без диаграммы замораживания     k: Key word for AUTO-ZRV.BAT\n"
    "     t: Отметка архивного времени  \n"
    "===============================================================================\n"
    " Эта программа вызывает MURAX. По умолчанию архив будет иметь расширение .ZRV \n"
    " but will unArchive an .LZS file, but you must specify that it is a .LZS file "_cp866;

struct UsageEntry {
    std::string letters;  // lower case, separated by commas: "e,x"
    const char* text;
};

// Neighbours in the table with the same text share one entry.
std::vector<UsageEntry> usageEntries() {
    std::vector<UsageEntry> entries;
    for (const CommandEntry& command : commandTable()) {
        const char letter = static_cast<char>(command.letter - 'A' + 'a');
        if (!entries.empty() && std::string_view(entries.back().text) == command.usageText) {
            entries.back().letters += {',', letter};
        } else {
            entries.push_back({std::string(1, letter), command.usageText});
        }
    }
    return entries;
}

// Two entries to a line, the colons after the letters in two fixed columns:
// "     a: Добавить к архиву               u: Переписать файлы архива".
std::string commandLines() {
    const std::vector<UsageEntry> entries = usageEntries();
    assert(entries.size() % 2 == 0);
    std::string lines;
    for (std::size_t i = 0; i < entries.size(); i += 2) {
        const UsageEntry& left = entries[i];
        const UsageEntry& right = entries[i + 1];
        lines += textf("%6s: %-30s%3s: %s\n", left.letters.c_str(), left.text, right.letters.c_str(), right.text);
    }
    return lines;
}

}  // namespace

void showUsage() {
    printOutput(screenHead + commandLines() + screenTail);
    exitProgram(0);
}
