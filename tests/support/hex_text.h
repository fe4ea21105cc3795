// Bytes shown with everything outside printable ASCII as \xNN, so that a failed comparison of
// CP866 text is readable.
#pragma once

#include <string>

namespace testsupport {

std::string hexBytes(const std::string& bytes);

}  // namespace testsupport
