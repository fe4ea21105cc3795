// The locale and time zone of a test program. hostIsUtf8() and the local time are decided once
// per process, so a program fixes both in a static initializer, before any test asks.
#pragma once

namespace testsupport {

// Sets LC_ALL to locale and the time zone to UTC (DOS time words can be written down); returns
// true, to initialize the static that calls it.
bool fixLocale(const char* locale);

}  // namespace testsupport
