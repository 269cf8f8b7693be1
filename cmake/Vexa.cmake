# Project-wide compile settings and the helpers every unit uses.

set(VEXA_COMMON_FLAGS -Wall -Wextra -fsigned-char -ffp-contract=off)
if(VEXA_SANITIZE)
  list(APPEND VEXA_COMMON_FLAGS -O${VEXA_SANITIZE_OPT} -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# libFuzzer steers by the coverage of the code under test: every library a fuzz target links is
# instrumented, not only the target's own file (-fsanitize=fuzzer, on the targets, adds the driver).
if(VEXA_LIBFUZZER AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  list(APPEND VEXA_COMMON_FLAGS -fsanitize=fuzzer-no-link
       -fsanitize-coverage-ignorelist=${CMAKE_SOURCE_DIR}/tests/fuzz/coverage_ignore.txt)
  # libFuzzer traces every comparison, and UBSan's null and alignment checks put one before each
  # pointer use: a fifth of a run in the costlier targets. A null dereference still ends the run
  # (AddressSanitizer reports the signal), and the g++ stage keeps both checks.
  if(VEXA_SANITIZE)
    list(APPEND VEXA_COMMON_FLAGS -fno-sanitize=null,alignment)
  endif()
endif()
if(VEXA_TSAN)
  list(APPEND VEXA_COMMON_FLAGS -O${VEXA_SANITIZE_OPT} -fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Sanitizer reports need only file and line; full debug info doubles their compile and link time.
if((VEXA_SANITIZE OR VEXA_TSAN) AND NOT VEXA_FULL_DEBUG_INFO)
  foreach(lang C CXX)
    string(REGEX REPLACE "(^| )-g( |$)" " " flags "${CMAKE_${lang}_FLAGS_DEBUG}")
    if(CMAKE_${lang}_COMPILER_ID MATCHES "Clang")
      set(CMAKE_${lang}_FLAGS_DEBUG "${flags} -gline-tables-only")
    else()
      set(CMAKE_${lang}_FLAGS_DEBUG "${flags} -g1")
    endif()
  endforeach()
endif()
# A batch of a library is one archive member: a program that needs one of its files gets the
# references of all of them. Sections per function, and the linker dropping those nothing
# reaches, keep a program's needs what they were file by file.
if(VEXA_UNITY AND VEXA_UNITY_LIBRARIES)
  list(APPEND VEXA_COMMON_FLAGS -ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()
# g++ takes every source a batch includes for a header, and a type of a source's unnamed
# namespace in a struct of the same source is no risk there; file by file it still warns.
if(VEXA_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND VEXA_COMMON_FLAGS -Wno-subobject-linkage)
endif()
# g++ 12 at -O2 warns of an overlapping copy inside std::string's own operator+ wherever a
# literal is joined to a string (a false report of the library's inlined code, gone in g++ 13).
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND VEXA_COMMON_FLAGS -Wno-restrict)
endif()
add_compile_options(${VEXA_COMMON_FLAGS})
find_package(Threads REQUIRED)

# The fastest linker present (mold, then lld): the test programs are many and linked often.
if(NOT VEXA_LINKER STREQUAL "default")
  include(CheckLinkerFlag)
  set(candidates ${VEXA_LINKER})
  if(NOT VEXA_LINKER)
    set(candidates mold lld)
    # mold (1.10) keeps every function that has coverage tables, so unused files of a library
    # batch would bring their references along; lld drops them with their function.
    if(VEXA_LIBFUZZER)
      set(candidates lld mold)
    endif()
  endif()
  foreach(ld ${candidates})
    string(MAKE_C_IDENTIFIER "VEXA_HAS_LD_${ld}" have)
    check_linker_flag(CXX -fuse-ld=${ld} ${have})
    if(${have})
      add_link_options(-fuse-ld=${ld})
      message(STATUS "Linker: ${ld}")
      break()
    endif()
  endforeach()
endif()
# A sanitized test program carries some 50 MB of check records full of pointers: as a PIE each
# pointer is a load-time relocation too, and there are some 250 such programs. Without PIE and
# with compressed line tables the test tree takes a third less disk.
if(VEXA_SANITIZE)
  include(CheckLinkerFlag)
  check_linker_flag(CXX "-Wl,--compress-debug-sections=zlib" VEXA_HAS_LD_COMPRESS)
  # Programs only: a loadable module is position-independent (clang warns of the unused flag).
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
  if(VEXA_HAS_LD_COMPRESS)
    add_link_options(-Wl,--compress-debug-sections=zlib)
  endif()
endif()

# A test program's own sources are mostly GoogleTest's expanded macros: under the sanitizers -O1
# nearly triples their compile time and buys little, for the time a test spends is in the code
# under test, which the libraries keep at -O1. UBSan's checks on those macros took another third
# of the compile and most of the object's size; the code under test keeps them (and AddressSanitizer
# stays on everywhere), but an inline function of a header the linker takes from a test's object
# runs unchecked.
function(vexa_sanitized_program_sources_light name)
  if(VEXA_SANITIZE OR VEXA_TSAN)
    target_compile_options(${name} PRIVATE -O0)
    set_property(TARGET ${name} PROPERTY VEXA_LIGHT_SOURCES ON)
  endif()
  if(VEXA_SANITIZE)
    target_compile_options(${name} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()

# vexa_library(<name> [DEPS libs...] [SOURCES files...])
# A static library from every .cpp of the current folder (or SOURCES).
# Includes resolve from the repository root ("platform/…") and from src/ ("kernel/…").
function(vexa_library name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  if(NOT A_SOURCES)
    file(GLOB A_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  endif()
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads)
  set_target_properties(${name} PROPERTIES LINK_INTERFACE_MULTIPLICITY 3)
endfunction()

# vexa_test(<name> [THREADS] SOURCES files... DEPS libs...)
# One GoogleTest binary, one ctest entry. ctest starts it in its build folder; it then moves to
# a scratch folder of its own, so what a test writes by relative path lands in neither tree.
# THREADS: the program runs threads of ours; it carries the label "threads", target
# "threaded_tests" builds it, and the ThreadSanitizer stage of the test run runs it.
if(NOT TARGET threaded_tests)
  add_custom_target(threaded_tests)
endif()
function(vexa_test name)
  cmake_parse_arguments(A "THREADS" "" "DEPS;SOURCES" ${ARGN})
  # Every test program works in a scratch folder of its own (tests/support/ScratchWorkingDir.cpp):
  # compiled once, its objects linked into each, so its registration is never dropped.
  if(NOT TARGET vexa_test_scratch)
    add_library(vexa_test_scratch OBJECT ${CMAKE_SOURCE_DIR}/tests/support/ScratchWorkingDir.cpp)
    target_link_libraries(vexa_test_scratch PRIVATE GTest::gtest)
  endif()
  add_executable(${name} ${A_SOURCES})
  set_property(TARGET ${name} PROPERTY VEXA_TEST_PROGRAM ON)
  vexa_sanitized_program_sources_light(${name})
  target_link_libraries(${name} PRIVATE vexa_test_scratch ${A_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VEXA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VEXA_TEST_DATA="${CMAKE_SOURCE_DIR}/tests/data")
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  if(A_THREADS)
    set_tests_properties(${name} PROPERTIES LABELS threads)
    add_dependencies(threaded_tests ${name})
  endif()
endfunction()

# vexa_flight_test(<name> SOURCES files... DEPS libs...)
# A test program that flies a copy of the run tree in a real window. Where xvfb-run is found,
# ctest never runs it plainly: only through the vexa_xvfb_run tests made from it.
function(vexa_flight_test name)
  vexa_test(${name} ${ARGN})
  target_compile_definitions(${name} PRIVATE VEXA_RUN_TREE="${VEXA_RUN_DIR}")
  add_dependencies(${name} run_tree)
  find_program(VEXA_XVFB_RUN xvfb-run)
  if(VEXA_XVFB_RUN)
    set_tests_properties(${name} PROPERTIES DISABLED TRUE)
  endif()
endfunction()

# vexa_xvfb_run(<test> <program> [TIMEOUT s] [PROFILE name] [LABELS labels...] [ARGS args...])
# Runs a flight test program under an X server of 1024x768, the GL device on Mesa's software
# rasteriser, with the device profile (default desktop). Nothing without xvfb-run.
function(vexa_xvfb_run test program)
  cmake_parse_arguments(X "" "TIMEOUT;PROFILE" "LABELS;ARGS" ${ARGN})
  find_program(VEXA_XVFB_RUN xvfb-run)
  if(NOT VEXA_XVFB_RUN)
    return()
  endif()
  if(NOT X_TIMEOUT)
    set(X_TIMEOUT 300)
  endif()
  if(NOT X_PROFILE)
    set(X_PROFILE desktop)
  endif()
  add_test(NAME ${test} COMMAND ${VEXA_XVFB_RUN} -a -s "-screen 0 1024x768x24" $<TARGET_FILE:${program}> ${X_ARGS}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  # COST: ctest starts the costliest first; these flights are the longest tests, and one started
  # last would run on alone while the other processors idle (a clean tree has no timings yet).
  set_tests_properties(${test} PROPERTIES TIMEOUT ${X_TIMEOUT} COST ${X_TIMEOUT}
    ENVIRONMENT "SDL_VIDEODRIVER=x11;LIBGL_ALWAYS_SOFTWARE=1;VEXA_PROFILE=${X_PROFILE};LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/video/lsan.supp")
  if(X_LABELS)
    set_tests_properties(${test} PROPERTIES LABELS "${X_LABELS}")
  endif()
endfunction()

# vexa_fuzz(<name> SOURCES files... DEPS libs... [CORPUS dir])
# A fuzz target exposing LLVMFuzzerTestOneInput. With VEXA_LIBFUZZER under clang it is a real
# libFuzzer binary that ctest runs for VEXA_FUZZ_SECONDS on a copy of its seeds in the build
# tree (libFuzzer adds the inputs it finds to the folder it runs on; the sources stay
# untouched). Otherwise it links our own bounded mutation driver, run for VEXA_FUZZ_RUNS
# iterations over the seeds. Every fuzz test carries the label "fuzz"; target "fuzz" builds them.
if(NOT TARGET fuzz)
  add_custom_target(fuzz)
endif()
function(vexa_fuzz name)
  cmake_parse_arguments(A "" "CORPUS;RUNS" "DEPS;SOURCES" ${ARGN})
  # RUNS: fewer driver iterations for a target whose every input is costly (a whole log-in).
  set(runs ${VEXA_FUZZ_RUNS})
  if(A_RUNS AND A_RUNS LESS VEXA_FUZZ_RUNS)
    set(runs ${A_RUNS})
  endif()
  add_executable(${name} ${A_SOURCES})
  vexa_sanitized_program_sources_light(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  add_dependencies(fuzz ${name})
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND VEXA_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
    set(seed "")
    if(A_CORPUS)
      set(seed "&& cp -R \"${A_CORPUS}/.\" \"${work}/\"")
    endif()
    # It runs in a scratch folder of its own: the logs the code writes into the working folder
    # go with it when the run passes; a failing run keeps it, with libFuzzer's crash input.
    add_test(NAME ${name}
      COMMAND sh -c "rm -rf \"${work}\" && mkdir -p \"${work}\" ${seed} && scratch=$(mktemp -d -t vexa_fuzz_XXXXXX) && cd \"$scratch\" && \"$<TARGET_FILE:${name}>\" -max_total_time=${VEXA_FUZZ_SECONDS} -seed=${VEXA_FUZZ_SEED} -timeout=30 -max_len=65536 -print_final_stats=1 \"${work}\"; rc=$?; cd / && if [ $rc -eq 0 ]; then rm -rf \"$scratch\"; else echo \"the run's files are kept in $scratch\"; fi; exit $rc")
  else()
    target_sources(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/fuzz/FuzzDriver.cpp)
    add_test(NAME ${name} COMMAND ${name} ${runs} ${A_CORPUS})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT 900 LABELS fuzz)
endfunction()

# vexa_bench(<name> SOURCES files... DEPS libs...)
function(vexa_bench name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  vexa_sanitized_program_sources_light(${name})
  target_link_libraries(${name} PRIVATE ${A_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/bench/support)  # BenchGoal.h
  add_dependencies(bench ${name})
  if(VEXA_TESTS)
    # Smoke run only: proves the benchmark works, measures nothing. A benchmark that cannot run
    # (its fixture failed: SkipWithError) still ends the program with 0; its line fails the pass.
    add_test(NAME smoke_${name} COMMAND ${name} --benchmark_min_time=0.001)
    set_tests_properties(smoke_${name} PROPERTIES LABELS bench_smoke TIMEOUT 600 FAIL_REGULAR_EXPRESSION "ERROR OCCURRED")
  endif()
endfunction()

# vexa_tool(<name> SOURCES files... DEPS libs...)  Sample-data generators, built into build/bin
# (not build/tools, which holds the tool units' own build folders).
function(vexa_tool name)
  cmake_parse_arguments(A "" "" "DEPS;SOURCES" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${VEXA_TOOLS_DIR})
endfunction()

# The run tree (build/run): the program's folder and working folder, made from data/ and
# the generators. Every step is idempotent; the target is part of ALL.
add_custom_target(run_tree ALL)

# vexa_run_tree_step(<name> COMMAND cmd... [DEPENDS targets...])
# One generation step, run in the run tree.
function(vexa_run_tree_step name)
  cmake_parse_arguments(A "" "" "COMMAND;DEPENDS" ${ARGN})
  add_custom_target(${name} COMMAND ${A_COMMAND} WORKING_DIRECTORY ${VEXA_RUN_DIR} VERBATIM)
  if(A_DEPENDS)
    add_dependencies(${name} ${A_DEPENDS})
  endif()
  add_dependencies(${name} run_tree_settings)
  add_dependencies(run_tree ${name})
endfunction()
