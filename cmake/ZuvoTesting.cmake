# zuvo_add_gtest(<name> [GUI] SOURCES <files...> LIBS <targets...>)
#
# One GoogleTest binary run by CTest. Each test gets its own temporary HOME and XDG folders from the
# shared test main (tests/support), so nothing touches the real user's files.
function(zuvo_add_gtest name)
  cmake_parse_arguments(ARG "GUI" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE zuvo_testmain_gui ${ARG_LIBS})
  else()
    target_link_libraries(${name} PRIVATE zuvo_testmain ${ARG_LIBS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
  # Tests read the compiled catalogues of <bin>/locale.
  add_dependencies(${name} zuvo_catalogues)
  # ZUVO_TEST_LABEL (set by the folder) lets a run pick or leave out the suites of a group.
  gtest_discover_tests(${name}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 300
               LABELS "${ZUVO_TEST_LABEL}")
endfunction()

# zuvo_add_x_display_test(<name> <gtest target> <filter>)
#
# Runs the cases of a GoogleTest binary that filter names on a private X display with Qt's xcb
# platform (tests/support/on_x_display.py): what the offscreen platform does not show, such as a
# clipboard that no program owns. Skipped where Xvfb is not installed.
function(zuvo_add_x_display_test name target filter)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME ${name}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tests/support/on_x_display.py
            $<TARGET_FILE:${target}> --gtest_filter=${filter})
  set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 300 LABELS "${ZUVO_TEST_LABEL}"
    ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/x_display_leaks.supp")
endfunction()
