# Precompiled headers (VEXA_PCH). Under clang, the standard library: most of a translation unit's parse time is
# the standard library, and clang loads a precompiled header in a fraction of that. One header,
# built once, serves every library and program: a header per target would cost more than it
# saves, as most targets have a batch or two.
# Left out: the fuzz targets under libFuzzer (their own instrumentation must match the header's),
# programs compiled at -O0 and loadable modules (position-independent code).
set(VEXA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread>
  <vector>)

# Under g++ only the test programs share a header, of GoogleTest (which names most of the standard
# library itself), compiled as they are: a test source spends some two seconds on it, and they
# are some three hundred batches. The libraries still parse each file's own includes.
function(vexa_test_precompiled_headers)
  file(WRITE ${CMAKE_BINARY_DIR}/vexa_test_pch.cpp "")
  add_library(vexa_test_pch OBJECT ${CMAKE_BINARY_DIR}/vexa_test_pch.cpp)
  target_link_libraries(vexa_test_pch PRIVATE GTest::gtest GTest::gmock)
  vexa_sanitized_program_sources_light(vexa_test_pch)
  # The header is used only where these macros are defined alike; SDL's flags bring _REENTRANT
  # (a no-op for this C library), so every test program gets it.
  target_compile_definitions(vexa_test_pch PRIVATE VEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEXA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data" _REENTRANT)
  target_precompile_headers(vexa_test_pch PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
  vexa_unity_targets(${CMAKE_SOURCE_DIR} targets)
  set(n 0)
  foreach(t ${targets})
    get_target_property(test ${t} VEXA_TEST_PROGRAM)
    if(test)
      target_compile_definitions(${t} PRIVATE _REENTRANT)
      target_precompile_headers(${t} REUSE_FROM vexa_test_pch)
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  message(STATUS "Precompiled test header: ${n} test programs")
endfunction()

function(vexa_precompiled_headers)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    vexa_test_precompiled_headers()
    return()
  endif()
  file(WRITE ${CMAKE_BINARY_DIR}/vexa_pch.cpp "")
  add_library(vexa_pch OBJECT ${CMAKE_BINARY_DIR}/vexa_pch.cpp)
  set(headers "")
  foreach(h ${VEXA_PCH_HEADERS})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(vexa_pch PRIVATE ${headers})
  vexa_unity_targets(${CMAKE_SOURCE_DIR} targets)
  set(n 0)
  foreach(t ${targets})
    if(t STREQUAL "vexa_pch")
      continue()
    endif()
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(options ${t} COMPILE_OPTIONS)
    if(options AND "-fsanitize=fuzzer" IN_LIST options)
      continue()
    endif()
    # Programs whose own sources compile at another optimisation level than the header's (the
    # sanitized test programs at -O0): clang refuses the header there.
    if(options AND "-O0" IN_LIST options)
      continue()
    endif()
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    if(pic)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM vexa_pch)
    math(EXPR n "${n} + 1")
  endforeach()
  message(STATUS "Precompiled standard headers: ${n} targets")
endfunction()
