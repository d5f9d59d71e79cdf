# Adds each listed folder that has a CMakeLists.txt; folders wait for the
# work that fills them.
function(menufiscal_add_dirs)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# menufiscal_test(NAME SOURCES... LIBS ...): one GoogleTest executable run
# through ctest, with its own temporary station directory.
function(menufiscal_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MENUFISCAL_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}")
  set(props ENVIRONMENT "MENUFISCAL_TEST_BIN=${CMAKE_BINARY_DIR}/bin")
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${props})
endfunction()
