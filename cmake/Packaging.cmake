# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) writes
# hlasatel_<version>_amd64.deb. The runtime libraries come from dpkg-shlibdeps; what is only
# loaded at run time is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hlasatel)
set(CPACK_PACKAGE_VENDOR VOXTEC)

include(${CMAKE_CURRENT_LIST_DIR}/PackageVersion.cmake)
set(CPACK_PACKAGE_VERSION ${HLASATEL_PACKAGE_VERSION})

set(CPACK_PACKAGE_CONTACT ${HLASATEL_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice announcements at a canteen's serving counter")
# One quoted text, not a list of lines (a list would reach the control file joined by ";"),
# broken under 80 characters a line: CPack puts the summary above it and indents each line.
set(CPACK_PACKAGE_DESCRIPTION
    "A diner holds a chip to the reader. Hlasatel looks up in the canteen's\n\
database what the diner is owed today, shows each item on the serial\n\
customer display, announces it from voice clips stored in the database\n\
and marks it as handed out.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY hlasatel)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The MariaDB ODBC driver is loaded by unixODBC, TagLib's C library by the recorder.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "odbc-mariadb, libtagc0")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "unixodbc")
include(CPack)
