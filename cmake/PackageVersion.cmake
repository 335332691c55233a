# The package's version and maintainer, for the package (Packaging.cmake) and its changelog
# (dist/).
#
# Every commit builds a higher version (0.1.0+git<commits>), so that a package built later
# upgrades an installed one; HLASATEL_PACKAGE_DATE is that commit's date. Outside a git
# checkout the version is the release's alone, dated by the build.
set(HLASATEL_PACKAGE_VERSION ${PROJECT_VERSION})
string(TIMESTAMP HLASATEL_PACKAGE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
find_package(Git QUIET)
if(GIT_FOUND)
  execute_process(
    COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
    OUTPUT_VARIABLE commits
    RESULT_VARIABLE gitStatus
    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(gitStatus EQUAL 0 AND commits MATCHES "^[0-9]+$")
    set(HLASATEL_PACKAGE_VERSION ${PROJECT_VERSION}+git${commits})
    execute_process(
      COMMAND ${GIT_EXECUTABLE} log -1 --format=%aD
      WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
      OUTPUT_VARIABLE HLASATEL_PACKAGE_DATE
      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()

# Debian wants a name and an address here. The project has no public mailbox, so the address
# is under .invalid, the top-level domain reserved for names that lead nowhere: nobody can
# mistake it for a contact.
set(HLASATEL_MAINTAINER "Hlasatel maintainers <maintainers@hlasatel.invalid>")
