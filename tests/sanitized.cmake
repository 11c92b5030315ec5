# A test suite built once more, together with the libraries it tests, under
# AddressSanitizer and UndefinedBehaviorSanitizer; any finding fails the test.
# The copy runs beside the plain suite and carries the label "sanitized".
function(varnoket_sanitized_tests name plain)
  set(libraries ${ARGN})
  get_target_property(sources ${plain} SOURCES)
  get_target_property(definitions ${plain} COMPILE_DEFINITIONS)
  if(NOT definitions)
    set(definitions)
  endif()
  set(lib_definitions)
  foreach(lib IN LISTS libraries)
    get_target_property(lib_sources ${lib} SOURCES)
    list(APPEND sources ${lib_sources})
    foreach(kind COMPILE_DEFINITIONS INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(defs ${lib} ${kind})
      if(defs)
        list(APPEND lib_definitions ${defs})
      endif()
    endforeach()
  endforeach()
  add_executable(${name} ${sources})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE ${definitions} ${lib_definitions})
  set(flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  # GCC's flow analysis gives false "may be used uninitialized" warnings in
  # the standard library's <regex> once the sanitizers instrument it.
  target_compile_options(${name} PRIVATE ${flags} -Wno-maybe-uninitialized)
  target_link_options(${name} PRIVATE ${flags})
  target_link_libraries(${name} PRIVATE nlohmann_json::nlohmann_json PkgConfig::QPDF GTest::gtest GTest::gmock
                                        GTest::gtest_main)
endfunction()
