#include "driver/commands.h"

#include <algorithm>

#include "core/file_state.h"
#include "core/messages.h"
#include "driver/viewer.h"
#include "ops/delete.h"
#include "ops/extract.h"
#include "ops/list.h"
#include "ops/update.h"
#include "platform/codepage.h"
#include "platform/stream.h"
#include "sfx/builder.h"

namespace {

// Commands e and x: one extraction, which knows its command by the letter E.
void extractFiles() {
    CommandLine.commandLetter = 'E';
    extractMembers();
}

void testMembers() {
    CommandLine.testOnly = 1;
    extractMembers();
}

// Command p: to standard output, or with switch v through the viewer program.
void printMembers() {
    if (SwitchFlags.flagV) {
        viewArchive();
    } else {
        trackMemberStream(&platform::Stream::standardOutput());
        FileState.writingName = standardOutputName;
        extractMembers();
    }
}

constexpr SwitchAdjustment none{};
constexpr SwitchAdjustment skipTimeStampCheck{&SwitchFlagsRecord::flagC, 1};
constexpr SwitchAdjustment fullNames{&SwitchFlagsRecord::flagX, 1};
constexpr SwitchAdjustment noViewer{&SwitchFlagsRecord::flagV, 0};

// Columns: the fields of CommandEntry in order. The usage screen shows two entries to a line;
// blanks at the ends of texts are part of it.
constexpr CommandEntry table[] = {
    // letter updating "*.*"  unmatched  switch set first    operation          usage text
    {'A',    true,    true,  false,     skipTimeStampCheck, updateArchive,     "Добавить к архиву"_cp866},
    {'U',    true,    true,  false,     none,               updateArchive,     "Переписать файлы архива"_cp866},
    {'F',    true,    true,  false,     none,               freshenArchive,    "Обновить файлы в архиве"_cp866},
    {'M',    true,    true,  false,     none,               updateArchive,     "Пересл.новые файлы в архив "_cp866},
    {'D',    true,    false, false,     none,               deleteMembers,     "Удалить файлы из архива"_cp866},
    {'E',    false,   true,  true,      noViewer,           extractFiles,      "Извлечь файлы из архива   "_cp866},
    {'X',    false,   true,  true,      noViewer,           extractFiles,      "Извлечь файлы из архива   "_cp866},
    {'P',    false,   true,  true,      none,               printMembers,      "Просмотр файла из архива"_cp866},
    {'L',    false,   true,  false,     none,               listArchive,       "Вывести список файлов архива "_cp866},
    {'V',    false,   true,  false,     fullNames,          listArchive,       "Вывести список файлов архива "_cp866},
    {'S',    false,   true,  true,      none,               makeSelfExtractor, "Сделать самораскручивающ.архив"_cp866},
    {'T',    false,   true,  true,      noViewer,           testMembers,       "Тест на целостн-ть архива"_cp866},
};

// findCommand takes the first entry of a letter: a second one would never run.
constexpr bool lettersDistinct() {
    for (std::size_t i = 0; i < std::size(table); ++i)
        for (std::size_t j = i + 1; j < std::size(table); ++j)
            if (table[i].letter == table[j].letter) return false;
    return true;
}
static_assert(lettersDistinct(), "a command letter in two entries");

}  // namespace

std::span<const CommandEntry> commandTable() { return table; }

const CommandEntry* findCommand(char letter) {
    const auto found = std::ranges::find(table, letter, &CommandEntry::letter);
    return found == std::end(table) ? nullptr : found;
}
