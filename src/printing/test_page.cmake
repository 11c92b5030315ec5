# The test page's font is compiled into the printing library as a byte array.
# This file does both halves: included from CMakeLists.txt it adds the build
# step; run with `cmake -P` it writes the generated source.
if(CMAKE_SCRIPT_MODE_FILE)
  file(READ "${FONT}" hex HEX)
  string(LENGTH "${hex}" hex_length)
  math(EXPR byte_count "${hex_length} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  file(WRITE "${OUTPUT}"
       "// Generated from ${FONT_NAME} at build time; do not edit.\n"
       "#include <cstddef>\n\n"
       "namespace varnoket::printing {\n\n"
       "extern const unsigned char kTestPageFontData[] = {${bytes}};\n"
       "extern const std::size_t kTestPageFontSize = ${byte_count};\n\n"
       "}  // namespace varnoket::printing\n")
  return()
endif()

# PT Sans Regular as Debian's fonts-paratype installs it.
set(VARNOKET_TEST_PAGE_FONT /usr/share/fonts/truetype/paratype/PTS55F.ttf CACHE FILEPATH "PT Sans Regular")
if(NOT EXISTS ${VARNOKET_TEST_PAGE_FONT})
  message(FATAL_ERROR "The test page's font ${VARNOKET_TEST_PAGE_FONT} is missing (Debian package fonts-paratype)")
endif()
set(test_page_font ${VARNOKET_TEST_PAGE_FONT})
set(test_page_font_source ${PROJECT_BINARY_DIR}/generated/test_page_font_data.cpp)
add_custom_command(
  OUTPUT ${test_page_font_source}
  COMMAND ${CMAKE_COMMAND} -DFONT=${test_page_font} -DFONT_NAME=PTS55F.ttf
          -DOUTPUT=${test_page_font_source} -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS ${test_page_font} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Embedding the test-page font"
  VERBATIM)
target_sources(varnoket_printing PRIVATE ${test_page_font_source})
target_compile_definitions(varnoket_printing PRIVATE VARNOKET_VERSION="${PROJECT_VERSION}")
