# The Debian package: `cpack -G DEB` in the build folder (scripts/package.sh) writes
# hlasatel_<version>_amd64.deb. The runtime libraries come from dpkg-shlibdeps; what is only
# loaded at run time is recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME hlasatel)
set(CPACK_PACKAGE_VENDOR VOXTEC)
set(CPACK_PACKAGE_CONTACT "VOXTEC <hlasatel@voxtec.cz>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "voice announcements at a canteen's serving counter")
set(CPACK_PACKAGE_DESCRIPTION
    "A diner holds a chip to the reader; Hlasatel looks up in the canteen's database what the\n"
    "diner is owed today, shows each item on the serial customer display, announces it from\n"
    "voice clips stored in the database and marks it as handed out.")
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
