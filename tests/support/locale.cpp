/*
 * Changes the process environment, replacing values already set; tzset then applies the new TZ.
 */
#include "tests/support/locale.h"

#include <cstdlib>
#include <ctime>

namespace testsupport {

bool fixLocale(const char* locale) {
    ::setenv("LC_ALL", locale, 1);
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    return true;
}

}  // namespace testsupport
