# Turns the two assembled stubs into stub_images.cpp. Each binary ends in a 10-byte trailer
# that is not part of the image: image length, work-area paragraphs, initial stack pointer,
# the largest header size byte taken and a two-letter mark ("SZ" small, "LZ" large), five
# little-endian words.

function(word_at hex offset result)
  math(EXPR at "${offset} * 2")
  string(SUBSTRING "${hex}" ${at} 2 low)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${hex}" ${at} 2 high)
  math(EXPR value "0x${high}${low}")
  set(${result} ${value} PARENT_SCOPE)
endfunction()

function(embed name file mark result)
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR length "${digits} / 2 - 10")
  word_at("${hex}" ${length} image_length)
  math(EXPR at "${length} + 2")
  word_at("${hex}" ${at} work_paragraphs)
  math(EXPR at "${length} + 4")
  word_at("${hex}" ${at} initial_sp)
  math(EXPR at "${length} + 6")
  word_at("${hex}" ${at} longest_header)
  math(EXPR at "${length} + 8")
  word_at("${hex}" ${at} found_mark)
  if(NOT found_mark EQUAL ${mark} OR NOT image_length EQUAL length)
    message(FATAL_ERROR "${file}: no stub trailer")
  endif()
  math(EXPR image_digits "${length} * 2")
  string(SUBSTRING "${hex}" 0 ${image_digits} image)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," image "${image}")
  string(REGEX REPLACE "((0x..,){16})" "\\1\n    " image "${image}")
  string(CONCAT text "constexpr uint8_t ${name}Bytes[${length}] = {\n    ${image}\n};\n"
         "constexpr StubImage ${name}Data = {${name}Bytes, ${length}, ${work_paragraphs}, ${initial_sp}, ${longest_header}};\n\n")
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

embed(smallStub "${SMALL}" 21338 small_text)  # "SZ"
embed(largeStub "${LARGE}" 19546 large_text)  # "LZ"

# The reading commands find the first header at offsets up to lastFirstHeaderOffset; in the
# large form it stands behind the EXE header, the stub, the key word and its NUL. The compiler
# checks that the large stub keeps room for a key word of at least 350 characters, against
# the search's own constant.
string(CONCAT room_check
       "static_assert(exeHeaderLength + sizeof largeStubBytes + 350 + 1 <= lastFirstHeaderOffset,\n"
       "              \"the large stub leaves room for a key word of fewer than 350 characters\");\n\n")
string(CONCAT text "// Generated from sfx/stubs/*.asm by sfx/embed_stubs.cmake.\n"
       "#include \"sfx/stub_images.h\"\n\n"
       "#include \"format/member_header.h\"\n"
       "#include \"sfx/builder.h\"\n\n"
       "namespace {\n\n" "${small_text}" "${large_text}" "${room_check}" "}  // namespace\n\n"
       "const StubImage& smallStubImage() { return smallStubData; }\n"
       "const StubImage& largeStubImage() { return largeStubData; }\n")
file(WRITE "${OUTPUT}" "${text}")
