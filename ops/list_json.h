// Command l with --json: an archive's members as one JSON object for programs,
//   {"archive": "A.ZRV", "members": [
//   {"name": ..., ...},
//   ...
//   ]}
// a member to a line, in UTF-8 whatever the locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "format/member_header.h"

// The object's head, with the archive's name in DOS form.
std::string jsonListingHead(std::string_view archiveName);
// One member's object on a line of its own, every field of its header: the header stood at
// offset in the archive; the first member's object has no comma before it.
std::string jsonMember(const MemberHeader& header, int64_t offset, bool first);
// The object's end.
std::string jsonListingEnd();
