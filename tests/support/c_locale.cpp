// Linked into a test program (zrv_unit_test ... C_LOCALE), this runs it under the C locale,
// where names and texts pass as bytes, and in UTC.
#include "tests/support/locale.h"

namespace {

[[maybe_unused]] const bool fixed = testsupport::fixLocale("C");

}  // namespace
