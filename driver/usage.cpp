// The usage screen, written to standard output in one piece.
#include "driver/usage.h"

#include "core/messages.h"
#include "platform/codepage.h"
#include "platform/console.h"

namespace {

// 23 lines; blanks at the ends of lines are part of the screen, the last line has no line end.
constexpr const char* usageScreen =
    "Zorva  version 1.14\n"
    "================================================================  07/15/89  ===\n"
    "               <<<   Высокоэффективная программа-архиватор   >>>\n"
    "===============================================================================\n"
    "Запуск:  ZRV [<команда>] [{{/|-}{<switch>[-|+|2|<option>]}}...] <имя архива>  \n"
    "             [{<имя диска >:}|{<home_directory_name>\\}] [<путь> ...]     \n"
    "-------------------------------------------------------------------------------\n"
    "  <команда>\n"
    "     a: Добавить к архиву               u: Переписать файлы архива\n"
    "     f: Обновить файлы в архиве         m: Пересл.новые файлы в архив \n"
    "     d: Удалить файлы из архива       e,x: Извлечь файлы из архива   \n"
    "     p: Просмотр файла из архива      l,v: Вывести список файлов архива \n"
    "     s: Сделать самораскручивающ.архив  t: Тест на целостн-ть архива\n"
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

}  // namespace

void showUsage() {
    printOutput(usageScreen);
    platform::exitProcess(0);
}
