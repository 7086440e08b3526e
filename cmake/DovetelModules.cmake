# Every module is an OBJECT library, so static registrations are never dropped
# by the linker. A consumer links the transitive closure of its modules,
# dependents before dependencies: that fixes the order of static initialisers.

function(dovetel_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_library(${name} OBJECT ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${M_DEPS} ${M_LIBS})
  set_property(GLOBAL PROPERTY DOVETEL_DEPS_${name} "${M_DEPS}")
endfunction()

# Depth-first post-order over the module graph; reversed it lists every
# module before the modules it depends on.
function(_dovetel_visit name)
  get_property(seen GLOBAL PROPERTY _DOVETEL_SEEN)
  if(name IN_LIST seen)
    return()
  endif()
  set_property(GLOBAL APPEND PROPERTY _DOVETEL_SEEN ${name})
  get_property(deps GLOBAL PROPERTY DOVETEL_DEPS_${name})
  foreach(dep IN LISTS deps)
    _dovetel_visit(${dep})
  endforeach()
  set_property(GLOBAL APPEND PROPERTY _DOVETEL_ORDER ${name})
endfunction()

# Links the modules' closure into the target. Modules may gain dependencies
# after this call (a later directory adds to their list), so the closure is
# taken once every directory has been read.
function(dovetel_link_modules target)
  # A deferred call reads its arguments when it runs: write the values in now.
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _dovetel_link_closure ${target} ${ARGN})")
endfunction()

function(_dovetel_link_closure target)
  set_property(GLOBAL PROPERTY _DOVETEL_SEEN "")
  set_property(GLOBAL PROPERTY _DOVETEL_ORDER "")
  foreach(m IN LISTS ARGN)
    _dovetel_visit(${m})
  endforeach()
  get_property(order GLOBAL PROPERTY _DOVETEL_ORDER)
  list(REVERSE order)
  target_link_libraries(${target} PRIVATE ${order})
endfunction()

# Third-party test documents, read in place; tests that need them skip when
# the folder is absent. DOVETEL_CORPUS_DIR in the environment points elsewhere.
if(DEFINED ENV{DOVETEL_CORPUS_DIR})
  set(_dovetel_corpus "$ENV{DOVETEL_CORPUS_DIR}")
else()
  get_filename_component(_dovetel_corpus "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
endif()
set(DOVETEL_CORPUS_DIR "${_dovetel_corpus}" CACHE PATH "Third-party test documents")

# A GoogleTest executable over the given modules, registered with CTest.
function(dovetel_test name)
  if(NOT DOVETEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;MODULES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  dovetel_link_modules(${name} ${T_MODULES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    DOVETEL_CORPUS_DIR="${DOVETEL_CORPUS_DIR}"
    DOVETEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "DOVETEL_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
