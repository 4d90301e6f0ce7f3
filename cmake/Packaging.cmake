# Installation (`cmake --install build`, the usual GNU layout below the
# prefix) and the Debian package made from it (`cpack --config
# build/CPackConfig.cmake`, or `cmake --build build --target package`):
#
#   bin/quillbarrow                                   the program
#   share/quillbarrow/help/                           the user guide (Help > Content)
#   share/applications/quillbarrow.desktop            the desktop entry
#   share/mime/packages/quillbarrow.xml               the four session-file types
#   share/icons/hicolor/{scalable,NxN}/apps/          the icon
#   share/man/man1/quillbarrow.1.gz                   the manual page
#   share/bash-completion/completions/quillbarrow     completion of the parameters
#   share/doc/quillbarrow/                            copyright, README, example sessions
#
# The program finds its guide in ../share/quillbarrow/help beside its own
# folder (ui/Help.cpp), so the layout holds for any prefix.

include(GNUInstallDirs)

set(QB_PACKAGING_DIR "${CMAKE_SOURCE_DIR}/packaging")
set(QB_ICON_SIZES 16 22 24 32 48 64 128 256)

install(TARGETS quillbarrow RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/docs/help/" DESTINATION "${CMAKE_INSTALL_DATADIR}/quillbarrow/help")
install(FILES "${QB_PACKAGING_DIR}/quillbarrow.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
install(FILES "${QB_PACKAGING_DIR}/quillbarrow-mime.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/mime/packages"
        RENAME quillbarrow.xml)
install(FILES "${QB_PACKAGING_DIR}/icons/quillbarrow.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size ${QB_ICON_SIZES})
  install(FILES "${QB_PACKAGING_DIR}/icons/quillbarrow-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME quillbarrow.png)
endforeach()
install(FILES "${QB_PACKAGING_DIR}/quillbarrow.bash-completion"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/bash-completion/completions" RENAME quillbarrow)

# The manual page carries the version; installed compressed, as man expects.
set(QB_VERSION "${PROJECT_VERSION}")
configure_file("${QB_PACKAGING_DIR}/quillbarrow.1" "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1" @ONLY)
find_program(QB_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1.gz"
  COMMAND "${QB_GZIP}" -9 -n -c "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1"
          > "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1.gz"
  DEPENDS "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1"
  COMMENT "Compressing the manual page")
add_custom_target(manpage ALL DEPENDS "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1.gz")
install(FILES "${CMAKE_BINARY_DIR}/packaging/quillbarrow.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")

set(QB_DOC_DIR "${CMAKE_INSTALL_DATADIR}/doc/quillbarrow")
install(FILES "${QB_PACKAGING_DIR}/copyright" "${CMAKE_SOURCE_DIR}/README.md" DESTINATION "${QB_DOC_DIR}")
install(DIRECTORY "${CMAKE_SOURCE_DIR}/examples/" DESTINATION "${QB_DOC_DIR}/examples")

# --- the Debian package ---------------------------------------------------------

set(QB_PACKAGE_MAINTAINER "Quillbarrow developers <quillbarrow@localhost>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillbarrow)
set(CPACK_PACKAGE_VENDOR "Larkmoor")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "export SQLite databases, plain or encrypted, to text, Excel, XML, JSON, HTML and SQL files")
set(CPACK_PACKAGE_DESCRIPTION
    "Quillbarrow exports tables, queries and whole SQLite databases to delimited text (TXT, CSV, TSV),\n"
    "Excel workbooks (XLS, XLSX), XML, JSON, HTML tables and SQL statement files for eight target\n"
    "databases. Encrypted databases (SQLCipher 1 to 4, AES CBC, ChaCha20, RC4, Ascon, AEGIS) are read\n"
    "with their password. An export is a session file: made and run in the wizards of the windowed\n"
    "program, or run without any window from the command line, a script or cron.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QB_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries the program links (objdump -p: NEEDED), by the Debian
# 12 packages that hold them, each at the least version its symbols ask
# (dpkg-shlibdeps). The SQLite engine is compiled in. The packaging test
# checks that every library the program needs belongs to one of these.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6 (>= 2.34), libgcc-s1 (>= 3.0), libstdc++6 (>= 11), "
    "libqt6core6 (>= 6.4.0), libqt6gui6 (>= 6.1.2), libqt6widgets6 (>= 6.3.0), "
    "libssh-4 (>= 0.8.0), libssl3 (>= 3.0.0), libminizip1 (>= 1.1), libexpat1 (>= 2.0.1), "
    "libpcre2-8-0 (>= 10.22), zlib1g (>= 1:1.1.4), libzstd1 (>= 1.5.2), libisal2 (>= 2.19.0)")
string(REPLACE ";" "" CPACK_DEBIAN_PACKAGE_DEPENDS "${CPACK_DEBIAN_PACKAGE_DEPENDS}")
# xdg-open opens output files, folders and the guide with the desktop's programs;
# cron runs the scheduled tasks (entries of the user's crontab).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, cron")
# The desktop's caches (menu entries, file types, icons, manual pages) are
# brought up to date by the triggers of the packages that own them: no
# maintainer scripts, and removing the package leaves nothing behind.
include(CPack)

# --- the packaging test ---------------------------------------------------------
# Builds the package into a folder of its own, checks its control file and its
# file list, and runs the program extracted from it.
# The checked build's program is not the one that ships (clang, sanitizer
# runtimes): only the shipping build is packaged and checked.
if(NOT QB_SANITIZE AND NOT QB_FUZZ)
  add_test(NAME Packaging
           COMMAND ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/tests/packaging/check_package.py"
                   --build-dir "${CMAKE_BINARY_DIR}" --source-dir "${CMAKE_SOURCE_DIR}"
                   --version "${PROJECT_VERSION}")
  set_tests_properties(Packaging PROPERTIES TIMEOUT 300)
endif()

# The user guide: its links, its pictures, the topics the windows open, and
# the session keys and parameters the program reads, each documented.
add_test(NAME UserGuide
         COMMAND ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/tests/packaging/check_guide.py"
                 --source-dir "${CMAKE_SOURCE_DIR}" --program "$<TARGET_FILE:quillbarrow>")
