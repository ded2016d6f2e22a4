# The standard headers nearly every file of src/ reads: each library parses
# them once, into its precompiled header, instead of once per file.
set(HF_LIBRARY_PCH
  <algorithm> <array> <chrono> <cstddef> <cstdint> <cstdio> <cstdlib> <cstring>
  <filesystem> <functional> <iterator> <map> <memory> <mutex> <optional> <span>
  <string> <string_view> <utility> <vector>)

# hf_library(<name> SOURCES ... LIBS ...): a static library of one src/ folder.
# Its headers are reached from src/, e.g. #include "foundation/CCsvFile.h".
function(hf_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_LIBS})
  target_precompile_headers(${name} PRIVATE ${HF_LIBRARY_PCH})
endfunction()

# hf_test(<name> SOURCES ... LIBS ...): one GoogleTest program of a tests/
# folder. Every test runs headless (offscreen Qt) with its own configuration
# and runtime folders (tests/support/main.cpp).
#
# CTest runs the program in shards of about HF_TESTS_PER_SHARD tests each
# (GoogleTest's own sharding: test i runs in shard i modulo their number),
# counted from the test macros of its files. A process for each test cost
# more than most tests themselves (the sanitizers' and Qt's start-up), while
# shards still spread a program's tests over the cores. A test's program and
# name stand in its output; to run one, pass --gtest_filter to the program.
# A program whose tests each take long (TESTS_PER_SHARD) runs fewer to a
# shard, so that no shard nears the time-out.
#
# GoogleTest's headers are parsed once for all test programs (the
# precompiled header of hf_test_pch, tests/support). A test file's own code
# is compiled without optimisation (HF_TEST_CODE_FLAGS): the code
# GoogleTest's macros generate makes up most of a test's compile time, and
# optimising it buys nothing; the code under test, in the libraries, keeps
# the build's level. The files are compiled eight to a translation unit
# (CMake's unity build): reading the precompiled header and emitting the
# code every test file shares took longer than most files' own code. So
# that one file's helpers never meet another's, each test file keeps its
# code in a namespace named after it (e.g. c_csv_file_test). Compiled
# together, the files after the first read to GCC as headers, and it warns
# that a test deriving from a fixture of the file's anonymous namespace has
# a base of internal linkage: so it is, on purpose.
set(HF_TESTS_PER_SHARD 8)
function(hf_test name)
  cmake_parse_arguments(A "" "TESTS_PER_SHARD" "SOURCES;LIBS" ${ARGN})
  if(NOT A_TESTS_PER_SHARD)
    set(A_TESTS_PER_SHARD ${HF_TESTS_PER_SHARD})
  endif()
  add_executable(${name} ${A_SOURCES})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${A_LIBS} hf_testsupport GTest::gtest GTest::gmock)
  target_compile_options(${name} PRIVATE ${HF_TEST_CODE_FLAGS} -Wno-subobject-linkage)
  target_precompile_headers(${name} REUSE_FROM hf_test_pch)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  set(tests 0)
  foreach(source IN LISTS A_SOURCES)
    file(STRINGS ${source} found REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH found count)
    math(EXPR tests "${tests} + ${count}")
  endforeach()
  math(EXPR shards "(${tests} + ${A_TESTS_PER_SHARD} - 1) / ${A_TESTS_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(shard RANGE ${last})
    add_test(NAME ${name}.${shard}of${shards} COMMAND ${name})
    set_tests_properties(${name}.${shard}of${shards} PROPERTIES
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${shard}")
  endforeach()
endfunction()
