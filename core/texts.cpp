/*
 * Keeps the messages, questions and screens in one constant table, a row for each TextId with its
 * origin, its Russian text and its English one, and hands them out by id. textOf takes the id as
 * the row's index without a search, so the order of the rows decides which text comes out. The
 * constexpr functions below the table do their work in the compiler: inIdOrder proves that order,
 * and everyRowSound takes the rows through isAscii and sameShape, which walks both languages side
 * by side with nextMark. A new text therefore needs an id, a row at the same place, and both
 * languages filled in.
 */
#include "core/texts.h"

#include <iterator>
#include <string_view>

#include "platform/codepage.h"

namespace {

using enum TextOrigin;

// The Russian texts are the original's byte for byte, blanks at their ends included. Texts the
// original wrote in English only stay so in both columns; the English column gives the others
// as an English screen shows them, with the same conversions and line ends.
constexpr TextRow table[] = {
    {errUnknown, original, "Неизв. ошибка"_cp866, "Unknown error"},
    {errBadCommand, original, "Неверная коман."_cp866, "Bad command"},
    {errTooManyFileWords, original, "Много файлов в командн. строке"_cp866, "Too many files on the command line"},
    {errNoArchiveName, original, "Не архивн. имя "_cp866, "No archive name"},
    {errNoFileName, original, "Не имя файла"_cp866, "No file name"},
    {errArchiveNotFound, original, "Архив не найден  "_cp866, "Archive not found"},
    {errCannotRenameArchive, original, "Не могу переим.архив"_cp866, "Cannot rename the archive"},
    {errCannotCreateTemp, original, "Не создать временный файл  "_cp866, "Cannot create a temporary file"},
    {errSameNameOtherPath, original, "То же имя по другому пути "_cp866, "The same name from another path"},
    {errTooManyFiles, original, "Too many files matched", "Too many files matched"},
    {errLongName, original, "Длинное имя файла "_cp866, "File name too long"},
    {errFileNotFound, original, "Файл не найд."_cp866, "File not found"},
    {errCannotCreateFile, original, "Не создается файл"_cp866, "Cannot create file"},
    {errCannotRead, original, "Файл не чит-ся "_cp866, "Cannot read file"},
    {errCannotWrite, original, "Файл не пишется "_cp866, "Cannot write file"},
    {errOutOfMemory, original, "Память перепол."_cp866, "Out of memory"},
    {errBadSwitch, original, "Неверн. switch"_cp866, "Bad switch"},
    {errCtrlBreak, original, "Жммите Ctrl/Break "_cp866, "Ctrl/Break pressed"},
    {textPatternUnmatched, original, "Не ищется файл "_cp866, "No file matches"},
    {textCopyFailed, original, "\nНеудача при копир. временного файла в архив"_cp866,
     "\nCopying the temporary file into the archive failed"},
    {textExtensionQuestion, original, "  Расширение архива (%s)   не   '.ZRV'.    Продолжить  ? [Y/N] "_cp866,
     "  Archive extension (%s) is not '.ZRV'. Continue? [Y/N] "},
    {textOverwriteQuestion, original, "Уже существует. Переписать?[Y/N] "_cp866, "Already exists. Overwrite? [Y/N] "},
    {textMakeDirectoryQuestion, original, "Сделать каталог?[Y/N] "_cp866, "Make the directory? [Y/N] "},
    {errCannotMakeDirectory, original, "Неудача создания каталога "_cp866, "Cannot make directory"},
    {errCrc, original, "CRC Err\n", "CRC Err\n"},
    {errReadOnly, original, "Read only!", "Read only!"},
    {errCannotCreateArchive, original, "Не создается архив  "_cp866, "Cannot create archive"},
    {errTargetDiskFull, original, "Диск назначения переполн.\nTerminate and left temporary"_cp866,
     "Target disk full.\nStopped, the temporary archive is left"},

    // The original's banner; its product line says what the usage screen's head says.
    {textBanner, original, "\nZorva  version 1.14  Высокоэффективная программа-архиватор\n"_cp866,
     "\nZorva  version 1.14  A highly efficient archiver\n"},
    {textWordWithoutCp866Form, host, "Слово без формы в кодовой странице 866"_cp866,
     "A word without a form in code page 866"},
    // 23 lines in all with the command lines between head and tail; blanks at the ends of the
    // Russian lines are part of the screen, and the last line has no line end.
    {textUsageHead, original,
     "Zorva  version 1.14\n"
     "================================================================  07/15/89  ===\n"
     "               <<<   Высокоэффективная программа-архиватор   >>>\n"
     "===============================================================================\n"
     "Запуск:  ZRV [<команда>] [{{/|-}{<switch>[-|+|2|<option>]}}...] <имя архива>  \n"
     "             [{<имя диска >:}|{<home_directory_name>\\}] [<путь> ...]     \n"
     "-------------------------------------------------------------------------------\n"
     "  <команда>\n"_cp866,
     "Zorva  version 1.14\n"
     "================================================================  07/15/89  ===\n"
     "                    <<<   A highly efficient archiver   >>>\n"
     "===============================================================================\n"
     "Usage:   ZRV [<command>] [{{/|-}{<switch>[-|+|2|<option>]}}...] <archive name>\n"
     "             [{<drive name>:}|{<home_directory_name>\\}] [<path> ...]\n"
     "-------------------------------------------------------------------------------\n"
     "  <command>\n"},
    {textUsageTail, original,
     "  <switch>\n"
     "     r: Повторение сбора файлов         w: Назн-е рабочей дир-ии\n"
     "     x: Позволить расширенные имена     m: Не выводить сообщений\n"
     "     p: Разл-ть имена с полным путем    c:skip time-stamp Check\n"
     "     a: Позволить любые атрибуты файлов v: Смотреть файлы друг.утилитами\n"
     "     n: Без диаграммы замораживания     k: Key word for AUTO-ZRV.BAT\n"
     "     t: Отметка архивного времени  \n"
     "===============================================================================\n"
     " Эта программа вызывает MURAX. По умолчанию архив будет иметь расширение .ZRV \n"
     " but will unArchive an .LZS file, but you must specify that it is a .LZS file "_cp866,
     "  <switch>\n"
     "     r: Collect files recursively       w: Set the work directory\n"
     "     x: Allow extended names            m: Ask no questions\n"
     "     p: Match names with full path      c: Skip time-stamp check\n"
     "     a: Allow any file attributes       v: View files with another program\n"
     "     n: No progress bar                 k: Key word for AUTO-ZRV.BAT\n"
     "     t: Date archive by newest member\n"
     "===============================================================================\n"
     " This program calls MURAX. By default the archive gets the extension .ZRV\n"
     " but will unArchive an .LZS file, but you must specify that it is a .LZS file "},
    // The commands' texts: at most 30 characters, the width of the screen's left column.
    {textUsageAdd, original, "Добавить к архиву"_cp866, "Add to archive"},
    {textUsageUpdate, original, "Переписать файлы архива"_cp866, "Update files in archive"},
    {textUsageFreshen, original, "Обновить файлы в архиве"_cp866, "Freshen files in archive"},
    {textUsageMove, original, "Пересл.новые файлы в архив "_cp866, "Move new files into archive"},
    {textUsageDelete, original, "Удалить файлы из архива"_cp866, "Delete files from archive"},
    {textUsageExtract, original, "Извлечь файлы из архива   "_cp866, "Extract files from archive"},
    {textUsagePrint, original, "Просмотр файла из архива"_cp866, "View a file from archive"},
    {textUsageList, original, "Вывести список файлов архива "_cp866, "List files in archive"},
    {textUsageSelfExtractor, original, "Сделать самораскручивающ.архив"_cp866, "Make self-extracting archive"},
    {textUsageTest, original, "Тест на целостн-ть архива"_cp866, "Test archive integrity"},
    // What --help shows below the usage screen, whose last line has no line end.
    {textUsageLongOptions, host,
     "\n"
     "  <для сценариев>\n"
     "     --raw          p: только данные файлов, на стандартный вывод\n"
     "     --names      l,v: полные имена файлов, по одному в строке\n"
     "     --json       l,v: список с полями заголовков, в JSON (UTF-8)\n"
     "     --lowercase  e,x: имена из одних заглавных букв строчными\n"
     "  <поврежденные архивы>\n"
     "     --salvage    l,v,e,x,t,p,s: читать архив и за поврежденным местом\n"
     "     --repair OLD NEW: записать NEW из целых файлов поврежденного OLD\n"
     "  --help, --version\n"_cp866,
     "\n"
     "  <for scripts>\n"
     "     --raw          p: the members' data alone on standard output\n"
     "     --names      l,v: full member names, one to a line\n"
     "     --json       l,v: the header fields of the members as JSON (UTF-8)\n"
     "     --lowercase  e,x: names all in upper case in lower case\n"
     "  <damaged archives>\n"
     "     --salvage    l,v,e,x,t,p,s: read the archive on past damage\n"
     "     --repair OLD NEW: write NEW from the sound members of a damaged OLD\n"
     "  --help, --version\n"},

    {textNoAnswer, host, "Нет ответа, ввод кончился: принят ответ N"_cp866,
     "No answer, the input has ended: taken as N"},

    {textSkippedNoCp866Form, host, "Пропущено, имя без формы в кодовой странице 866"_cp866,
     "Skipped, the name has no form in code page 866"},
    {textSkippedSeparatorInName, host, "Пропущено, в имени есть \\ или двоеточие"_cp866,
     "Skipped, the name holds \\ or a colon"},
    {textSkippedCaseClash, host, "Пропущено, имя отличается от другого только регистром"_cp866,
     "Skipped, the name differs from another only in case"},
    {textSkippedNameTooLong, host, "Пропущено, имя в архиве длиннее 76 байт"_cp866,
     "Skipped, the name in the archive would be longer than 76 bytes"},
    {textSkippedFileTooLarge, host, "Пропущено, файл от 4 Гбайт"_cp866, "Skipped, the file is 4 GiB or larger"},
    {textSkippedNotAFile, host, "Пропущено, не файл, а канал, сокет или устройство"_cp866,
     "Skipped, not a file but a FIFO, socket or device"},
    {textSkippedDanglingLink, host, "Пропущено, ссылка не ведет к файлу"_cp866, "Skipped, the link leads to no file"},
    {textSkippedPermissionDenied, host, "Пропущено, нет права на чтение"_cp866, "Skipped, permission denied"},
    {textChangedWhileRead, host, "Изменился при чтении, в архив взята длина при открытии"_cp866,
     "Changed while it was read, the member holds its length at the open"},
    {textShrankWhileRead, host, "Укоротился при чтении, в архиве %u байт"_cp866,
     "Shrank while it was read, the member holds %u bytes"},
    {textKeptChanged, host, "Не удален, изменился за время работы"_cp866, "Not deleted, it changed during the run"},
    {textKeptReadOnly, host, "Не удален, файл только для чтения"_cp866, "Not deleted, the file is read-only"},
    {textKeptPermissionDenied, host, "Не удален, нет права на удаление"_cp866, "Not deleted, permission denied"},
    {textKeptDeleteFailed, host, "Не удален, ошибка при удалении"_cp866, "Not deleted, the deletion failed"},
    {textPrefixRemoved, host, "Убрано из начала имен в архиве"_cp866, "Removed from the start of the stored names"},

    {textCreatingArchive, original, "Создание архива "_cp866, "Creating archive"},
    {textRewritingArchive, original, "Перепись архива "_cp866, "Rewriting archive"},
    {textFreshening, original, "Обновление архива "_cp866, "Freshening archive"},
    // The progress labels: the completion word, printed over the label after a carriage
    // return, covers all of it.
    {textFreezing, original, "Замерзает"_cp866, "Packing  "},
    {textFrozen, original, "Замерз(%3u%%)\n"_cp866, "Packed(%3u%%)\n"},

    {textExtractingFrom, original, "Извлекаем из"_cp866, "Extracting from"},
    {textExtractingFromHeading, original, "Извлекаем из '%s'\n"_cp866, "Extracting from '%s'\n"},
    {textMelting, original, "Плавим  "_cp866, "Extracting"},
    {textMelted, original, "Распл-и"_cp866, "Extracted "},
    // The original's test label is one letter longer than its completion word.
    {textTesting, original, "Проверка"_cp866, "Testing"},
    {textTested, original, "Пров-ен"_cp866, "Tested "},
    {textCrcFailed, original, "\aCRC err\n", "\aCRC err\n"},
    {textSkippedExisting, original, "Пропущен: '%s' : Такой файл уже есть.    \n"_cp866,
     "Skipped: '%s' : The file already exists\n"},
    {textSkippedUnsafeName, host, "Пропущен: '%s' : Недопустимое имя\n"_cp866, "Skipped: '%s' : Name not allowed\n"},
    {textSkippedUnknownMethod, original, "Пропущен: '%s' : Неизв. метод  \n"_cp866, "Skipped: '%s' : Unknown method\n"},
    {textSkippedNoCrc, original, "Пропущен: '%s' : CRC not supported\n"_cp866, "Skipped: '%s' : CRC not supported\n"},
    {textSkippedCannotCreate, host, "Пропущен: '%s' : Не создается файл\n"_cp866,
     "Skipped: '%s' : Cannot create file\n"},
    {textDamagedKeptBeside, host, "Поврежден, оставлен как '%s', файл '%s' не изменен\n"_cp866,
     "Damaged, kept as '%s'; the file '%s' is unchanged\n"},

    {textDeleting, original, "Удаление"_cp866, "Deleting"},

    // The column heads stand over the columns of the rule and the member lines.
    {textListingHeading, original, "Листинг архива:      '%s'\n\n"_cp866, "Listing of archive:  '%s'\n\n"},
    {textListingColumns, original,
     "  Имя           Оригинал    Архив   % от    Дата     Время  Атр. Тип   CRC\n"_cp866,
     "  Name          Original    Packed  Ratio   Date     Time   Attr Type  CRC\n"},
    {textListingNoFile, original, "    no file\n", "    no file\n"},
    {textListingTotals, original, "   %3lu files  %10lu%10lu %3d.%1d%% %2d-%02d-%02d %2d:%02d:%02d\n",
     "   %3lu files  %10lu%10lu %3d.%1d%% %2d-%02d-%02d %2d:%02d:%02d\n"},
    // Sums past 32 bits, which the original could not reach: a blank always parts the two.
    {textListingWideTotals, host, "   %3lu files  %10llu %9llu %3llu.%1llu%% %2d-%02d-%02d %2d:%02d:%02d\n",
     "   %3lu files  %10llu %9llu %3llu.%1llu%% %2d-%02d-%02d %2d:%02d:%02d\n"},

    {textCopyingToArchive, original, "Копирование в архив........"_cp866, "Copying into archive......."},
    {textCannotRemoveOldArchive, host, "Не удаляется старый архив"_cp866, "Cannot remove the old archive"},
    {textCannotRemoveTemp, host, "Не удаляется временный файл"_cp866, "Cannot remove the temporary file"},
    {textArchiveNotReadToEnd, host, "Архив читается не до конца (порча или префикс), архив не изменен"_cp866,
     "The archive cannot be read to its end (damage or a prefix); it is unchanged"},
    {textArchiveDamagedAt, host,
     "Архив '%s' поврежден со смещения %lld, дальше не прочитан (читать дальше: --salvage)\n"_cp866,
     "Archive '%s' is damaged at offset %lld; what follows was not read (--salvage reads on)\n"},
    {textSkippedRange, host, "Пропущено со смещения %lld: %lld байт\n"_cp866,
     "Skipped from offset %lld: %lld bytes\n"},
    {textRepairingArchive, host, "Восстановление архива"_cp866, "Repairing archive"},
    {textLeftOutOfRepair, host, "Не взят: '%s' со смещения %lld\n"_cp866, "Left out: '%s' at offset %lld\n"},
    {textTempLeftBehind, host, "Не могу переим.временный файл в архив, он оставлен"_cp866,
     "Cannot rename the temporary file to the archive; it is kept"},
    {textUpdateRunning, host, "Архив уже обновляется"_cp866, "Another update of the archive is running"},
    {textWaitingForUpdate, host, "Архив уже обновляется, ждем"_cp866,
     "Another update of the archive is running; waiting"},
    {textLeftByInterruptedUpdate, host, "Остался от прерванного обновления"_cp866, "Left by an interrupted update"},
    {textLeftoversInTheWay, host, "Мешают файлы прерванного обновления, архив не изменен"_cp866,
     "Files of an interrupted update are in the way; the archive is unchanged"},

    {textMakingSelfExtractor, original, "Делаем Sfx из архива   "_cp866, "Making Sfx from archive"},
    {textConverting, original, "Преобразуем'%s' "_cp866, "Converting '%s' "},
    {textMethodNotSupported, original, "(not supported) пропущен\n"_cp866, "(not supported) skipped\n"},
    {textCreated, original, "\nСоздан  : '%s'\n"_cp866, "\nCreated : '%s'\n"},
    {textKeywordTooLong, host, "Ключевое слово длиннее %zu байт"_cp866, "Key word longer than %zu bytes"},
    {textKeywordLikeHeader, host, "Ключевое слово похоже на заголовок архива"_cp866,
     "Key word looks like an archive header"},
    {textNotDosName, host, "Sfx не извлечет файл под этим именем (в DOS имена 8.3)"_cp866,
     "The Sfx cannot extract a file under this name (DOS names are 8.3)"},
    {textTooLargeForSmallForm, host, "Для малой Sfx архив велик: не войдет в память DOS, нужен ключ x"_cp866,
     "The archive is too large for the small Sfx: it does not fit into DOS memory; use switch x"},
};

// What the compiler checks of every row, so that a text cannot go wrong in one language only.

constexpr bool inIdOrder() {
    // A row out of place shows at the first index that differs from its id: without the
    // errNoFileName row, errArchiveNotFound would stand at index 4 while its id is 5. A row given
    // twice shifts those after it in the same way.
    for (std::size_t i = 0; i < std::size(table); ++i)
        if (table[i].id != static_cast<TextId>(i)) return false;
    // The loop cannot notice rows missing at the very end, since those that are left still match
    // their index. Only the count tells.
    return std::size(table) == textIdCount;
}

// The next printf conversion ("%s", "%3u", "%%", ...) or line end in text from i on, i moved
// past it; empty at the end. A "%" that begins no conversion is a plain character.
constexpr std::string_view nextMark(std::string_view text, std::size_t& i) {
    // Flags, width, precision and length letters share one list, because the scan only has to find
    // where a conversion ends and does not check its grammar. In "%10lu" it passes over 1, 0 and l
    // and stops at u.
    constexpr std::string_view modifiers = "-+ #0123456789.lhz";
    // The "%" in this list makes "%%" one mark, so that its second sign does not open a conversion
    // of its own. Only characters in the two lists are recognised: add to them before a text uses
    // another conversion.
    constexpr std::string_view conversions = "diouxXcsp%";
    // i belongs to the caller and keeps the place between calls. A mark moves it on by at least
    // one byte, so repeated calls reach the end. Going byte by byte suits the Russian column too:
    // in CP866 the Cyrillic letters are single bytes from 0x80 up, which cannot be taken for a "%"
    // or a line end.
    for (; i < text.size(); ++i) {
        const std::size_t start = i;
        // The increment comes before the subtraction, so the length is 1 and i already stands
        // behind the line end. The return skips the loop's own step, and without this one the next
        // call would find the same line end again.
        if (text[start] == '\n') return text.substr(start, ++i - start);
        if (text[start] != '%') continue;
        // end looks ahead while i stays on the "%", so a failed attempt costs nothing but the sign
        // itself. The Russian column heads of the listing need this: in "% от" the blank passes as
        // a flag, the letter after it is no conversion, and the scan goes on from the blank with
        // nothing counted.
        std::size_t end = start + 1;
        while (end < text.size() && modifiers.find(text[end]) != std::string_view::npos) ++end;
        // The bound is tested first because the look-ahead may have run to the end of the text. A
        // "%" as the last byte leaves end at the size, is not read past, and counts as a plain
        // character.
        if (end < text.size() && conversions.find(text[end]) != std::string_view::npos) {
            // For "Packed(%3u%%)\n" the first call finds the sign at 7 and the u at 9, sets i to
            // 10 and returns "%3u". The next calls return "%%" and the line end, and then the
            // empty view.
            i = end + 1;
            return text.substr(start, i - start);
        }
    }
    // Empty can stand for the end because a mark has at least one character. i stays at the size,
    // so a further call gives the same answer.
    return {};
}

// The same conversions and line ends in the same order: a translation that differed would
// print garbage or break a screen's lines.
constexpr bool sameShape(std::string_view a, std::string_view b) {
    // Each text has its own position, since the words between the marks differ in length from one
    // language to the other.
    std::size_t i = 0, j = 0;
    for (;;) {
        // Both sides advance by one mark a turn, so marks are matched by their rank and not by
        // their column. "Извлекаем из '%s'\n" and "Extracting from '%s'\n" give "%s" on both
        // sides, then the line end on both, then two empty views.
        const std::string_view x = nextMark(a, i), y = nextMark(b, j);
        // Marks are compared by spelling, so "%3u" against "%u" fails although both take the same
        // argument. A text with one mark more fails as well, as that mark meets an empty view. Two
        // conversions of the same spelling look alike, however: in textDamagedKeptBeside the kept
        // file's name has to come first and the existing file's second in both languages, and that
        // order is up to whoever edits the row.
        if (x != y) return false;
        // The two are equal here, so one empty view means that both texts ended together.
        if (x.empty()) return true;
    }
}

// The English column is written without the _cp866 conversion. That holds only while it keeps to
// ASCII, whose bytes are the same in CP866 and in UTF-8. The Russian column is not put through
// this test.
constexpr bool isAscii(std::string_view text) {
    // char may be signed, and a byte such as 0x8D would then be negative and slip under the limit.
    // The cast keeps it at its value from 0 to 255.
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Rows with the same text in both columns, such as errCrc, take the same tests as the translated
// ones. The answer covers the table as a whole and does not tell which row failed, so look first
// at the rows edited last.
constexpr bool everyRowSound() {
    // The tests run from left to right and need that order: the pointer is tested before its first
    // character is read, and both before a string_view is made of it. The test for an empty text
    // is needed on its own, because an empty English text would pass isAscii, and sameShape too
    // when the Russian one holds no marks.
    for (const TextRow& row : table)
        if (!row.english || !*row.english || !isAscii(row.english) || !sameShape(row.russian, row.english))
            return false;
    return true;
}

// The first 28 rows, errUnknown at 0 to errTargetDiskFull at 27, have fixed numbers, among them
// errCannotRead as 13 and errReadOnly as 25. An id put in between together with its row would
// renumber those behind it, and inIdOrder would not object, as ids and rows move together. Add new
// texts behind this block.
static_assert(fatalErrorCount == 28, "the original numbers 28 texts");
// textOf indexes by id without looking at the row's own id, so with this broken it would return
// another message's text.
static_assert(inIdOrder(), "a row out of the order of the ids, or one missing");
// A caller passes the same arguments whichever language it gets, so a conversion that differed
// would make printf read an argument as the wrong type. The equal line ends keep the usage screen
// at one height: 8 in the head and 9 in the tail, in both languages. The origin column is covered
// by none of these three checks.
static_assert(everyRowSound(), "an English text missing, not ASCII, or with other conversions or line ends");

}  // namespace

// The span views the table itself and not a copy, so it stays valid for the whole run and its rows
// cannot be changed through it. Position i holds the text with id i.
std::span<const TextRow> textTable() { return table; }

// Gives the text in a stated language, whatever the run's own is. The pointer leads to constant
// text that lives as long as the program, so callers may keep it and must not free it.
const char* textOf(TextId id, platform::Language language) {
    // The index is not checked, so id has to be one of the ids below textIdCount; the count itself
    // already lies past the last row. errCannotRead, for one, is 13 and takes the fourteenth row.
    const TextRow& row = table[id];
    // Russian is the fallback: any language value other than english gets it, so a language added
    // to the platform's enum would show Russian until it has a column and a case here.
    return language == platform::Language::english ? row.english : row.russian;
}

// The language is asked for at each call and not kept here, so a text fetched earlier stays in the
// language it was fetched in.
const char* textOf(TextId id) { return textOf(id, platform::messageLanguage()); }
