# The Debian package and the tarball, both made by cpack from the install
# rules (cpack -G DEB, cpack -G TGZ, or cpack alone for both, in the build
# directory). Everything the package says of itself comes from the build:
# the version and the summary from project(), the dependencies from the
# binaries themselves.

# The address the package names as its maintainer: the project's, never a
# person's. A distributor sets their own.
set(TEMBREL_PACKAGE_CONTACT "The Tembrel authors <tembrel@example.org>"
  CACHE STRING "The maintainer field of the Debian package")

# The changelog's newest entry names the version it describes; a package of
# another version would carry a changelog that is not its own.
file(STRINGS "${PROJECT_SOURCE_DIR}/docs/changelog" tembrel_changelog_head LIMIT_COUNT 1)
if(NOT tembrel_changelog_head MATCHES "^tembrel \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "docs/changelog begins \"${tembrel_changelog_head}\"; "
    "its newest entry must be for version ${PROJECT_VERSION}")
endif()

# Debian wants manual pages and the changelog compressed, with no name or
# time stamp in the gzip header so that two builds give the same package.
find_program(TEMBREL_GZIP gzip REQUIRED)
set(tembrel_compressed "${PROJECT_BINARY_DIR}/compressed")
set(tembrel_compressed_files)
foreach(source docs/tembrel.1 docs/make-list.1 docs/make-board.1 docs/changelog)
  get_filename_component(name "${source}" NAME)
  add_custom_command(OUTPUT "${tembrel_compressed}/${name}.gz"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${tembrel_compressed}"
    COMMAND ${TEMBREL_GZIP} -9 -n -c "${PROJECT_SOURCE_DIR}/${source}" > "${tembrel_compressed}/${name}.gz"
    DEPENDS "${PROJECT_SOURCE_DIR}/${source}"
    COMMENT "Compressing ${source}")
  list(APPEND tembrel_compressed_files "${tembrel_compressed}/${name}.gz")
endforeach()
add_custom_target(tembrel_compressed_docs ALL DEPENDS ${tembrel_compressed_files})

set(tembrel_docdir "${CMAKE_INSTALL_DATAROOTDIR}/doc/tembrel")
install(FILES "${tembrel_compressed}/tembrel.1.gz" "${tembrel_compressed}/make-list.1.gz"
  "${tembrel_compressed}/make-board.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${tembrel_compressed}/changelog.gz" DESTINATION "${tembrel_docdir}")
install(FILES LICENSE DESTINATION "${tembrel_docdir}" RENAME copyright)

set(CPACK_PACKAGE_NAME tembrel)
set(CPACK_PACKAGE_VENDOR "The Tembrel authors")
set(CPACK_PACKAGE_CONTACT "${TEMBREL_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_GENERATOR DEB TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/build/" "/\\\\.git/")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEMBREL_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The extended description; cpack puts the summary above it and indents it
# as the control file wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tembrel is a bulletin-board door: the board starts it for the caller on
line, and it shows the caller every file in the board's file areas that is
new since their last log-in, with a pager and a prompt for another date.
It reads Opus 1.10, Opus 1.03 and Maximus 1.02 user records and the
DOOR.SYS of boards of today, and reaches the caller over a socket handed
down, a telnet socket, standard input and output or a serial line.

make-list writes the door's file list from the board's own file areas;
make-board writes a test board from a text description.")
# What the binaries link is read from the binaries (dpkg-shlibdeps); only
# the programs a sysop may want beside the door are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "telnet | telnet-client, socat")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
