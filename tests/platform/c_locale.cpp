// This test program runs under the C locale, where names and texts pass as bytes, and in UTC,
// so DOS time words can be written down. Both are fixed before any test asks the platform.
#include <cstdlib>
#include <ctime>

namespace {

[[maybe_unused]] const bool fixedEnvironment = [] {
    setenv("LC_ALL", "C", 1);
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();

}  // namespace
