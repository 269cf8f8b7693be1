# Precompiled headers (VEXA_PCH). Most of a library batch's parse time is the standard library;
# a compiler loads a precompiled header in a fraction of it. One header, built once, serves every
# target compiled with the same options: a header per target would cost more than it saves, as
# most targets have a batch or two.
# Left out: the fuzz targets under libFuzzer (their own instrumentation must match the header's)
# and loadable modules (position-independent code). Programs compiled at -O0 under the sanitizers
# (test, benchmark and fuzz-driver programs) get a header compiled as they are: clang refuses one
# of other options, and g++ silently parses the text instead.
set(VEXA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread>
  <vector>)

function(vexa_pch_target name)
  file(WRITE ${CMAKE_BINARY_DIR}/${name}.cpp "")
  add_library(${name} OBJECT ${CMAKE_BINARY_DIR}/${name}.cpp)
  set(headers "")
  foreach(h ${VEXA_PCH_HEADERS})
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
  # g++ takes the header only where the macros it reads are defined alike; SDL's flags bring
  # _REENTRANT (a no-op for this C library), so under g++ every target gets it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_definitions(${name} PRIVATE _REENTRANT)
  else()
    # Without the headers' times in it, a header the compiler cache gives back is still taken.
    target_compile_options(${name} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# The g++ test programs share a header of GoogleTest (which names most of the standard library
# itself), compiled as they are: a test source spends some two seconds on it, and they are some
# three hundred batches.
function(vexa_test_precompiled_headers)
  file(WRITE ${CMAKE_BINARY_DIR}/vexa_test_pch.cpp "")
  add_library(vexa_test_pch OBJECT ${CMAKE_BINARY_DIR}/vexa_test_pch.cpp)
  target_link_libraries(vexa_test_pch PRIVATE GTest::gtest GTest::gmock)
  vexa_sanitized_program_sources_light(vexa_test_pch)
  target_compile_definitions(vexa_test_pch PRIVATE VEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEXA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data" _REENTRANT)
  target_precompile_headers(vexa_test_pch PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:<gtest/gtest.h>>" "$<$<COMPILE_LANGUAGE:CXX>:<gmock/gmock.h>>")
endfunction()

function(vexa_precompiled_headers)
  set(gnu OFF)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set(gnu ON)
    vexa_test_precompiled_headers()
  endif()
  vexa_pch_target(vexa_pch)
  set(light OFF)
  if(VEXA_SANITIZE OR VEXA_TSAN)
    set(light ON)
    vexa_pch_target(vexa_light_pch)
    vexa_sanitized_program_sources_light(vexa_light_pch)
  endif()
  vexa_unity_targets(${CMAKE_SOURCE_DIR} targets)
  set(n 0)
  set(nlight 0)
  set(ntest 0)
  foreach(t ${targets})
    if(t MATCHES "^vexa_(light_|test_)?pch$")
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
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    if(pic)
      continue()
    endif()
    get_target_property(test ${t} VEXA_TEST_PROGRAM)
    get_target_property(light_sources ${t} VEXA_LIGHT_SOURCES)
    if(gnu)
      target_compile_definitions(${t} PRIVATE _REENTRANT)
    endif()
    if(test AND gnu)
      target_precompile_headers(${t} REUSE_FROM vexa_test_pch)
      math(EXPR ntest "${ntest} + 1")
    elseif(light_sources AND light AND NOT test)
      target_precompile_headers(${t} REUSE_FROM vexa_light_pch)
      math(EXPR nlight "${nlight} + 1")
    elseif(NOT light_sources)
      target_precompile_headers(${t} REUSE_FROM vexa_pch)
      math(EXPR n "${n} + 1")
    endif()
  endforeach()
  message(STATUS "Precompiled headers: standard library for ${n} targets, for ${nlight} at -O0, GoogleTest for ${ntest} test programs")
endfunction()
