# The framework, and the one place where this program mends its Linux side
# (README.md beside this file says what is mended and why): the patches of
# the run loop's dispatch and of the keyboard focus behind a box, applied
# here, and the X event queue's waker, compiled with the program's library.
# All are written against one version of JUCE, and the build takes that
# version only: another one stops the configuration with a message saying
# what to check before the version below is moved.
set(PLINDOR_JUCE_VERSION 7.0.5)

find_package(JUCE ${PLINDOR_JUCE_VERSION} EXACT CONFIG QUIET)
if(NOT JUCE_FOUND)
  if(JUCE_CONSIDERED_VERSIONS)
    list(JOIN JUCE_CONSIDERED_VERSIONS ", " found_versions)
    list(JOIN JUCE_CONSIDERED_CONFIGS ", " found_configs)
    message(FATAL_ERROR
      "JUCE ${found_versions} found (${found_configs}), but this program is built with JUCE "
      "${PLINDOR_JUCE_VERSION} only: the patches and the X event queue's waker in "
      "${CMAKE_CURRENT_LIST_DIR} were written for it. Check each against the other version as "
      "${CMAKE_CURRENT_LIST_DIR}/README.md says, then change PLINDOR_JUCE_VERSION in "
      "${CMAKE_CURRENT_LIST_FILE}.")
  else()
    message(FATAL_ERROR
      "JUCE ${PLINDOR_JUCE_VERSION} was not found: install Debian's juce-modules-source "
      "(bash scripts/setup.sh installs what the build needs).")
  endif()
endif()

# The modules with a patch of ours (<module>-*.patch beside this file): each
# module is copied into the build folder and patched there, and compiled from
# that copy; the system's copy is never touched. A patch that no longer
# applies stops the configuration.
set(PLINDOR_PATCHED_MODULES ${CMAKE_BINARY_DIR}/juce-patched)
file(REMOVE_RECURSE ${PLINDOR_PATCHED_MODULES})
function(plindor_patch_module module patch_name)
  set(patch ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/${patch_name})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${patch})
  if(NOT EXISTS ${PLINDOR_PATCHED_MODULES}/${module})
    file(COPY ${JUCE_MODULES_DIR}/${module} DESTINATION ${PLINDOR_PATCHED_MODULES})
  endif()
  execute_process(
    COMMAND patch --batch --forward --silent -p1 -i ${patch}
    WORKING_DIRECTORY ${PLINDOR_PATCHED_MODULES}/${module}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${patch} does not apply to ${JUCE_MODULES_DIR}/${module}:\n${output}")
  endif()
  get_target_property(sources ${module} INTERFACE_SOURCES)
  list(TRANSFORM sources REPLACE "^${JUCE_MODULES_DIR}/${module}/" "${PLINDOR_PATCHED_MODULES}/${module}/")
  set_property(TARGET ${module} PROPERTY INTERFACE_SOURCES ${sources})
  message(STATUS "${module} compiled from ${sources}")
endfunction()
plindor_patch_module(juce_events juce_events-own-dispatch-list.patch)
plindor_patch_module(juce_gui_basics juce_gui_basics-modal-box-keeps-focus.patch)
message(STATUS "JUCE ${JUCE_VERSION}, with the patches of ${CMAKE_CURRENT_LIST_DIR}")
