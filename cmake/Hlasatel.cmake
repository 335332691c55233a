# hlasatel_library(NAME SOURCES... [LINKS ...] [PRIVATE_LINKS ...]): one subsystem library, its
# folder on the include path so that code includes "data/text_utils.h" style paths from the
# project root. LINKS are what its headers expose; PRIVATE_LINKS the platform libraries it
# hides, whose headers its users never see.
function(hlasatel_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()

# hlasatel_test(NAME SOURCES... [LINKS ...] [SERVICES xvfb pty alsa db]): one GoogleTest executable
# run by CTest. Each named service is a CTest fixture; the test runs with its environment loaded.
function(hlasatel_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;LINKS;SERVICES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LINKS} hlasatel_testing GTest::gtest GTest::gmock)
  set(envs "")
  foreach(service ${ARG_SERVICES})
    list(APPEND envs ${HLASATEL_SERVICE_DIR}/${service}.env)
  endforeach()
  add_test(NAME ${name}
           COMMAND ${PROJECT_SOURCE_DIR}/scripts/with-env.sh ${envs} -- $<TARGET_FILE:${name}>)
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${ARG_TIMEOUT}
    FIXTURES_REQUIRED "${ARG_SERVICES}"
    RESOURCE_LOCK "${ARG_SERVICES}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HLASATEL_SOURCE_DIR=${PROJECT_SOURCE_DIR};HLASATEL_SERVICE_DIR=${HLASATEL_SERVICE_DIR}")
endfunction()
