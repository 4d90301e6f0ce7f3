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
# stays optimised and uninstrumented; scripts/sanitize.sh hands on the main
# build's library of it, QB_SQLITE3MC_PREBUILT, rather than compiling it again).
#
# Undefined behaviour stops the program (no recovery), so a test that runs
# into any fails. The tests' environment (suppressions, options) is set by
# scripts/sanitize.sh.

option(QB_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(QB_FUZZ "Build the libFuzzer targets of fuzz/ (clang)" OFF)

if(QB_FUZZ AND NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  message(FATAL_ERROR "QB_FUZZ needs clang (libFuzzer): configure with CC=clang CXX=clang++")
endif()

# The SQLite engine as the main build compiled it (its static library), so
# that the checked build does not compile it again; empty: compile it here.
set(QB_SQLITE3MC_PREBUILT "" CACHE FILEPATH "libsqlite3mc.a of another build of the same sources")

if(QB_SANITIZE OR QB_FUZZ)
  set(qb_sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  # Line numbers in every report. The program's own code keeps some
  # optimisation (the tests run real exports through it); the tests and the
  # windows are compiled without, which halves their compile time.
  set(qb_line_tables $<IF:$<CXX_COMPILER_ID:Clang>,-gline-tables-only,-g1>)

  get_property(qb_targets DIRECTORY ${CMAKE_SOURCE_DIR} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${qb_targets})
    get_target_property(type ${target} TYPE)
    if(target STREQUAL "sqlite3mc" OR NOT type MATCHES "^(STATIC_LIBRARY|EXECUTABLE|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    if(target MATCHES "^bench_")
      # Benchmarks are run by hand, from the main build.
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
    if(target STREQUAL "qbcore")
      set(level -O1)
    else()
      set(level -O0)
    endif()
    target_compile_options(${target} PRIVATE ${qb_sanitize_flags} ${level} ${qb_line_tables})
    target_link_options(${target} PRIVATE ${qb_sanitize_flags})
  endforeach()
  if(QB_FUZZ)
    # Coverage feedback for the fuzz targets, in the code they read input
    # with; the libFuzzer driver itself is linked into the fuzz targets only.
    target_compile_options(qbcore PRIVATE -fsanitize=fuzzer-no-link)
  endif()

  if(QB_SQLITE3MC_PREBUILT)
    # The library target stays (everything links it by name) but compiles
    # nothing of its own: it hands on the prebuilt library.
    if(NOT EXISTS "${QB_SQLITE3MC_PREBUILT}")
      message(FATAL_ERROR "QB_SQLITE3MC_PREBUILT: no file ${QB_SQLITE3MC_PREBUILT}")
    endif()
    file(WRITE "${CMAKE_BINARY_DIR}/sqlite3mc_prebuilt.c" "/* The SQLite engine comes from ${QB_SQLITE3MC_PREBUILT}. */\n")
    set_property(TARGET sqlite3mc PROPERTY SOURCES "${CMAKE_BINARY_DIR}/sqlite3mc_prebuilt.c")
    target_link_libraries(sqlite3mc INTERFACE "${QB_SQLITE3MC_PREBUILT}")
  else()
    # The engine keeps full speed (its key derivation is slow by design) and
    # no debug information: its place in a report is enough.
    target_compile_options(sqlite3mc PRIVATE -O2 -g0)
  endif()
endif()

if(QB_FUZZ)
  add_subdirectory(${CMAKE_SOURCE_DIR}/fuzz ${CMAKE_BINARY_DIR}/fuzz)
endif()
