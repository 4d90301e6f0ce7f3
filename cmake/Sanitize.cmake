# The checked build: AddressSanitizer and UndefinedBehaviorSanitizer on the
# program, its libraries and its tests (QB_SANITIZE=ON), and the fuzz targets
# of fuzz/ (QB_FUZZ=ON, clang only). scripts/sanitize.sh configures a build
# folder of its own (build-asan) with both, with clang, and runs the whole
# test suite and every fuzz target there.
#
# Included at the end of the top CMakeLists.txt, once every target exists:
# the options go onto every target of the project but the SQLite engine,
# which is third-party code, is checked by its own authors' far larger test
# suites, and would be the slowest thing in the build with the checks on (it
# stays optimised and uninstrumented, with its own flags).
#
# Undefined behaviour stops the program (no recovery), so a test that runs
# into any fails. The tests' environment (suppressions, options) is set by
# scripts/sanitize.sh.

option(QB_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QB_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)

if(QB_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QB_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()

if(QB_SANITIZE OR QB_FUZZ)
  set(qb_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # A quicker build than the main one, with line numbers in every report.
  set(qb_checked_flags -O1 $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)
  if(QB_FUZZ)
    # Coverage feedback for the fuzz targets; the libFuzzer driver itself is
    # linked into the fuzz targets only.
    list(APPEND qb_sanitize_flags -fsanitize=fuzzer-no-link)
  endif()

  get_property(qb_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${qb_targets})
    get_target_property(type ${target} TYPE)
    if(target STREQUAL "sqlite3mc" OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    target_compile_options(${target} PRIVATE ${qb_sanitize_flags} ${qb_checked_flags})
    target_link_options(${target} PRIVATE ${qb_sanitize_flags})
  endforeach()
  # The engine keeps full speed (its key derivation is slow by design) and no
  # debug information: its place in a report is enough.
  target_compile_options(sqlite3mc PRIVATE -O2 -g0)
endif()

if(QB_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
