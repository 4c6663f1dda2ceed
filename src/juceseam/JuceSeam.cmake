# The framework, and the one place where this program mends its Linux side
# (README.md beside this file says what is mended and why): the run loop's
# dispatch patch, applied here, and the X event queue's waker, compiled with
# the program's library. Both are written against one version of JUCE, and
# the build takes that version only: another one stops the configuration
# with a message saying what to check before the version below is moved.
set(PLINDOR_JUCE_VERSION 7.0.5)

find_package(JUCE ${PLINDOR_JUCE_VERSION} EXACT CONFIG QUIET)
if(NOT JUCE_FOUND)
  if(JUCE_CONSIDERED_VERSIONS)
    list(JOIN JUCE_CONSIDERED_VERSIONS ", " found_versions)
    list(JOIN JUCE_CONSIDERED_CONFIGS ", " found_configs)
    message(FATAL_ERROR
      "JUCE ${found_versions} found (${found_configs}), but this program is built with JUCE "
      "${PLINDOR_JUCE_VERSION} only: the run loop's dispatch patch and the X event queue's waker in "
      "${CMAKE_CURRENT_LIST_DIR} were written for it. Check both against the other version as "
      "${CMAKE_CURRENT_LIST_DIR}/README.md says, then change PLINDOR_JUCE_VERSION in "
      "${CMAKE_CURRENT_LIST_FILE}.")
  else()
    message(FATAL_ERROR
      "JUCE ${PLINDOR_JUCE_VERSION} was not found: install Debian's juce-modules-source "
      "(bash scripts/setup.sh installs what the build needs).")
  endif()
endif()

# The run loop's dispatch (juce_events-own-dispatch-list.patch): the module is
# copied into the build folder and patched there; the system's copy is never
# touched. A patch that no longer applies stops the configuration.
set(PLINDOR_PATCHED_MODULES ${CMAKE_BINARY_DIR}/juce-patched)
set(PLINDOR_EVENTS_PATCH ${CMAKE_CURRENT_LIST_DIR}/juce_events-own-dispatch-list.patch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PLINDOR_EVENTS_PATCH})
file(REMOVE_RECURSE ${PLINDOR_PATCHED_MODULES})
file(COPY ${JUCE_MODULES_DIR}/juce_events DESTINATION ${PLINDOR_PATCHED_MODULES})
execute_process(
  COMMAND patch --batch --forward --silent -p1 -i ${PLINDOR_EVENTS_PATCH}
  WORKING_DIRECTORY ${PLINDOR_PATCHED_MODULES}/juce_events
  RESULT_VARIABLE PLINDOR_PATCH_RESULT
  OUTPUT_VARIABLE PLINDOR_PATCH_OUTPUT ERROR_VARIABLE PLINDOR_PATCH_OUTPUT)
if(NOT PLINDOR_PATCH_RESULT EQUAL 0)
  message(FATAL_ERROR "${PLINDOR_EVENTS_PATCH} does not apply to ${JUCE_MODULES_DIR}/juce_events:\n${PLINDOR_PATCH_OUTPUT}")
endif()
get_target_property(PLINDOR_EVENTS_SOURCES juce_events INTERFACE_SOURCES)
list(TRANSFORM PLINDOR_EVENTS_SOURCES REPLACE "^${JUCE_MODULES_DIR}/juce_events/" "${PLINDOR_PATCHED_MODULES}/juce_events/")
set_property(TARGET juce_events PROPERTY INTERFACE_SOURCES ${PLINDOR_EVENTS_SOURCES})
message(STATUS "JUCE ${JUCE_VERSION}; juce_events compiled from ${PLINDOR_EVENTS_SOURCES}")
