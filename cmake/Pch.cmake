# Precompiled standard headers (VEXA_PCH, clang only): most of a translation unit's parse time is
# the standard library, and clang loads a precompiled header in a fraction of that. One header,
# built once, serves every library and program: a header per target would cost more than it
# saves, as most targets have a batch or two. The g++ build keeps parsing the headers each file
# names, so a missing include still fails there.
# Left out: the fuzz targets under libFuzzer (their own instrumentation must match the header's)
# and loadable modules (position-independent code).
set(VEXA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <fstream> <functional> <map> <memory> <mutex> <set> <sstream> <string> <thread>
  <vector>)

function(vexa_precompiled_headers)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(STATUS "VEXA_PCH: clang only; headers parsed file by file")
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
    get_target_property(pic ${t} POSITION_INDEPENDENT_CODE)
    if(pic)
      continue()
    endif()
    target_precompile_headers(${t} REUSE_FROM vexa_pch)
    math(EXPR n "${n} + 1")
  endforeach()
  message(STATUS "Precompiled standard headers: ${n} targets")
endfunction()
