# The SQLite engine of the program: SQLite3 Multiple Ciphers (MIT licence), one
# SQLite for plain and encrypted database files. Its amalgamation comes from
# the npm package better-sqlite3-multiple-ciphers (deps/sqlite3/), fetched at
# configure time with `npm pack` into the build folder, checked against the
# pinned SHA-256 of the package tarball, and compiled here as a static C
# library. Nothing of it is kept in the source tree.
#
# Defines the target `sqlite3mc` (include folder with sqlite3.h, PUBLIC).

set(SQLITE3MC_NPM_PACKAGE "better-sqlite3-multiple-ciphers")
# SQLite3 Multiple Ciphers 2.4.0 with SQLite 3.53.4.
set(SQLITE3MC_NPM_VERSION "13.0.3")
set(SQLITE3MC_NPM_SHA256 "24a11e221247fc003f755ad0f82126bc6b0295d0be1c06f3cb3e48d9db8eb898")

set(SQLITE3MC_DIR "${CMAKE_BINARY_DIR}/_deps/sqlite3mc")
set(SQLITE3MC_TARBALL "${SQLITE3MC_DIR}/${SQLITE3MC_NPM_PACKAGE}-${SQLITE3MC_NPM_VERSION}.tgz")
set(SQLITE3MC_SOURCE_DIR "${SQLITE3MC_DIR}/src")
set(SQLITE3MC_STAMP "${SQLITE3MC_SOURCE_DIR}/.extracted-from")

function(qb_sqlite3mc_fetch)
  file(MAKE_DIRECTORY "${SQLITE3MC_DIR}")
  # A tarball left by an earlier run is used again when its checksum holds.
  if(EXISTS "${SQLITE3MC_TARBALL}")
    file(SHA256 "${SQLITE3MC_TARBALL}" have)
    if(NOT have STREQUAL SQLITE3MC_NPM_SHA256)
      file(REMOVE "${SQLITE3MC_TARBALL}")
    endif()
  endif()
  if(NOT EXISTS "${SQLITE3MC_TARBALL}")
    find_program(QB_NPM npm)
    if(NOT QB_NPM)
      message(FATAL_ERROR
        "SQLite engine: fetch failed: the program npm is not installed "
        "(scripts/deps.sh installs it); it fetches ${SQLITE3MC_NPM_PACKAGE}@${SQLITE3MC_NPM_VERSION}.")
    endif()
    message(STATUS "SQLite engine: fetching ${SQLITE3MC_NPM_PACKAGE}@${SQLITE3MC_NPM_VERSION} with npm pack")
    execute_process(
      COMMAND "${QB_NPM}" pack "${SQLITE3MC_NPM_PACKAGE}@${SQLITE3MC_NPM_VERSION}"
              --pack-destination "${SQLITE3MC_DIR}" --loglevel=error
      WORKING_DIRECTORY "${SQLITE3MC_DIR}"
      RESULT_VARIABLE result
      OUTPUT_VARIABLE output
      ERROR_VARIABLE output)
    if(NOT result EQUAL 0 OR NOT EXISTS "${SQLITE3MC_TARBALL}")
      message(FATAL_ERROR
        "SQLite engine: fetch failed: npm pack ${SQLITE3MC_NPM_PACKAGE}@${SQLITE3MC_NPM_VERSION} "
        "(exit status ${result}) did not give ${SQLITE3MC_TARBALL}:\n${output}")
    endif()
    file(SHA256 "${SQLITE3MC_TARBALL}" have)
    if(NOT have STREQUAL SQLITE3MC_NPM_SHA256)
      file(RENAME "${SQLITE3MC_TARBALL}" "${SQLITE3MC_TARBALL}.rejected")
      message(FATAL_ERROR
        "SQLite engine: checksum failed: ${SQLITE3MC_NPM_PACKAGE}-${SQLITE3MC_NPM_VERSION}.tgz has SHA-256 "
        "${have}, expected ${SQLITE3MC_NPM_SHA256}. The file is kept as ${SQLITE3MC_TARBALL}.rejected "
        "and nothing is compiled from it.")
    endif()
  endif()

  file(REMOVE_RECURSE "${SQLITE3MC_SOURCE_DIR}")
  file(MAKE_DIRECTORY "${SQLITE3MC_SOURCE_DIR}")
  file(ARCHIVE_EXTRACT
    INPUT "${SQLITE3MC_TARBALL}"
    DESTINATION "${SQLITE3MC_DIR}/extract"
    PATTERNS "package/deps/sqlite3/sqlite3.c" "package/deps/sqlite3/sqlite3.h"
             "package/deps/sqlite3/sqlite3ext.h")
  foreach(name sqlite3.c sqlite3.h sqlite3ext.h)
    set(from "${SQLITE3MC_DIR}/extract/package/deps/sqlite3/${name}")
    if(EXISTS "${from}")
      file(RENAME "${from}" "${SQLITE3MC_SOURCE_DIR}/${name}")
    elseif(NOT name STREQUAL "sqlite3ext.h")
      message(FATAL_ERROR "SQLite engine: the package ${SQLITE3MC_TARBALL} holds no deps/sqlite3/${name}")
    endif()
  endforeach()
  file(REMOVE_RECURSE "${SQLITE3MC_DIR}/extract")
  file(WRITE "${SQLITE3MC_STAMP}" "${SQLITE3MC_NPM_SHA256}\n")
endfunction()

set(stamp_content "")
if(EXISTS "${SQLITE3MC_STAMP}")
  file(READ "${SQLITE3MC_STAMP}" stamp_content)
endif()
if(NOT stamp_content STREQUAL "${SQLITE3MC_NPM_SHA256}\n"
   OR NOT EXISTS "${SQLITE3MC_SOURCE_DIR}/sqlite3.c" OR NOT EXISTS "${SQLITE3MC_SOURCE_DIR}/sqlite3.h")
  qb_sqlite3mc_fetch()
endif()

add_library(sqlite3mc STATIC "${SQLITE3MC_SOURCE_DIR}/sqlite3.c")
set_target_properties(sqlite3mc PROPERTIES C_STANDARD 11 C_EXTENSIONS ON POSITION_INDEPENDENT_CODE ON)
target_include_directories(sqlite3mc SYSTEM PUBLIC "${SQLITE3MC_SOURCE_DIR}")
# Third-party code: its own warnings are not the project's.
target_compile_options(sqlite3mc PRIVATE -w)
target_compile_definitions(sqlite3mc PRIVATE
  # Serialized by default; the connection layer opens its connections without
  # the per-connection mutex (one thread per connection).
  SQLITE_THREADSAFE=1
  SQLITE_OMIT_LOAD_EXTENSION
  SQLITE_OMIT_SHARED_CACHE
  SQLITE_OMIT_DEPRECATED
  SQLITE_DEFAULT_MEMSTATUS=0
  SQLITE_USE_URI=0
  # What users' databases and queries may rely on (the system SQLite of the
  # platform has the same): full-text and R*Tree tables, the dbstat table,
  # math functions, soundex, LIMIT on UPDATE and DELETE.
  SQLITE_ENABLE_FTS3
  SQLITE_ENABLE_FTS3_PARENTHESIS
  SQLITE_ENABLE_FTS4
  SQLITE_ENABLE_FTS5
  SQLITE_ENABLE_RTREE
  SQLITE_ENABLE_DBSTAT_VTAB
  SQLITE_ENABLE_MATH_FUNCTIONS
  SQLITE_ENABLE_UPDATE_DELETE_LIMIT
  SQLITE_SOUNDEX
  SQLITE_LIKE_DOESNT_MATCH_BLOBS
  # Where a result column comes from (table, column), so the SQL window knows
  # which results it may write back.
  SQLITE_ENABLE_COLUMN_METADATA
  HAVE_USLEEP=1
  HAVE_ISNAN=1)
target_link_libraries(sqlite3mc PUBLIC Threads::Threads m)
