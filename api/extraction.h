// zrv_extract: the program's e -x over an archive the library opened, with the library's
// reporter and overwrite policy.
#pragma once

#include <cstddef>

#include "api/archive_reader.h"
#include "include/zrv.h"

// 0 when every member taken was extracted, 1 when any was not. Throws ApiError.
int extractInto(const ArchiveReader& archive, const char* directory, const char* const* names, std::size_t nameCount,
                const zrv_extract_options& options);
