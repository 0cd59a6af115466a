# Adds one Qt Test executable, registered with CTest under the given labels.
#   sl_add_test(NAME test_x LABELS storage SOURCES a.cpp b.cpp LIBS extra_lib)
function(sl_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "LABELS;SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE savorlark_core savorlark_test_support Qt6::Test
                        savorlark_warnings savorlark_qt_defs ${T_LIBS})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}" TIMEOUT ${T_TIMEOUT}
                       ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# Adds every sub-folder of DIR that has a CMakeLists.txt, so areas can add their own
# tests and benchmarks without touching a shared list.
function(sl_add_subfolders DIR) # further arguments: folders to skip
  file(GLOB children LIST_DIRECTORIES true "${DIR}/*")
  list(SORT children)
  foreach(child ${children})
    get_filename_component(child_name ${child} NAME)
    if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt AND NOT child_name IN_LIST ARGN)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
