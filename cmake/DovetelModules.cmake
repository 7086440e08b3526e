# Every module is an OBJECT library, so static registrations are never dropped
# by the linker. A consumer links the transitive closure of its modules,
# dependents before dependencies: that fixes the order of static initialisers.

# A module is built only when a program links it, so a build without tests
# compiles what the executable needs and nothing else.
function(dovetel_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  add_library(${name} OBJECT EXCLUDE_FROM_ALL ${M_SOURCES})
  set_target_properties(${name} PROPERTIES UNITY_BUILD ${DOVETEL_UNITY_BUILD})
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

# Links the modules' closure into the target; calls add up. Modules may
# gain dependencies after this call (a later directory adds to their list),
# so the closure is taken once every directory has been read.
function(dovetel_link_modules target)
  get_property(scheduled TARGET ${target} PROPERTY DOVETEL_MODULES SET)
  set_property(TARGET ${target} APPEND PROPERTY DOVETEL_MODULES ${ARGN})
  if(NOT scheduled)
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _dovetel_link_closure ${target})")
  endif()
endfunction()

function(_dovetel_link_closure target)
  set_property(GLOBAL PROPERTY _DOVETEL_SEEN "")
  set_property(GLOBAL PROPERTY _DOVETEL_ORDER "")
  get_property(modules TARGET ${target} PROPERTY DOVETEL_MODULES)
  foreach(m IN LISTS modules)
    _dovetel_visit(${m})
  endforeach()
  get_property(order GLOBAL PROPERTY _DOVETEL_ORDER)
  list(REVERSE order)
  target_link_libraries(${target} PRIVATE ${order})
endfunction()

# Third-party test documents, read in place; tests that need them skip when
# the folder is absent. DOVETEL_CORPUS_DIR in the environment points elsewhere:
# here it gives the default, and the tests read it again when they run.
if(DEFINED ENV{DOVETEL_CORPUS_DIR})
  set(_dovetel_corpus "$ENV{DOVETEL_CORPUS_DIR}")
else()
  get_filename_component(_dovetel_corpus "${PROJECT_SOURCE_DIR}/../shared/corpus" ABSOLUTE)
endif()
set(DOVETEL_CORPUS_DIR "${_dovetel_corpus}" CACHE PATH "Third-party test documents")

# GoogleTest sources over the given modules, registered with CTest. Tests
# of one folder over the same modules share one program, named by the first
# of them: one link instead of one per test, and no test meets the static
# initialisers or test environments of modules it did not ask for.
function(dovetel_test name)
  if(NOT DOVETEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;MODULES;LIBS" ${ARGN})
  string(MD5 key "${CMAKE_CURRENT_SOURCE_DIR};${T_MODULES}")
  get_property(program GLOBAL PROPERTY DOVETEL_TEST_PROGRAM_${key})
  if(NOT program)
    set(program ${name})
    set_property(GLOBAL PROPERTY DOVETEL_TEST_PROGRAM_${key} ${program})
    _dovetel_test_program(${program})
  endif()
  set(sources "")
  foreach(source IN LISTS T_SOURCES)
    get_filename_component(source "${source}" ABSOLUTE)
    get_property(known TARGET ${program} PROPERTY SOURCES)
    if(NOT source IN_LIST known)
      list(APPEND sources "${source}")
    endif()
  endforeach()
  target_sources(${program} PRIVATE ${sources})
  dovetel_link_modules(${program} ${T_MODULES})
  if(T_LIBS)
    target_link_libraries(${program} PRIVATE ${T_LIBS})
  endif()
endfunction()

# Helpers that tests of several folders share, as a module of their own
# (name_testing): a test lists it in MODULES instead of compiling another
# folder's test sources. Built only with the tests, with their flags.
function(dovetel_test_support name)
  if(NOT DOVETEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(S "" "" "SOURCES;DEPS;LIBS" ${ARGN})
  dovetel_module(${name} SOURCES ${S_SOURCES} DEPS ${S_DEPS} LIBS ${S_LIBS})
  _dovetel_test_flags(${name})
endfunction()

# What every test source is compiled with: no optimisation (the modules
# they test keep the build's flags) and the folders they may read. In the
# sanitizer build the modules carry both sanitizers and the test sources
# only the address sanitizer: the undefined-behaviour checks of the tests'
# own code took more than a quarter of their compile time.
function(_dovetel_test_flags target)
  target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock Boost::filesystem)
  target_compile_options(${target} PRIVATE -O0)
  set_target_properties(${target} PROPERTIES DOVETEL_UNOPTIMISED ON)
  if(DOVETEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
  target_compile_definitions(${target} PRIVATE
    DOVETEL_CORPUS_DIR="${DOVETEL_CORPUS_DIR}"
    DOVETEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# One precompiled header of what the tests share, built once and used by
# every test program (one per program cost a hundred megabytes each).
function(_dovetel_test_pch)
  if(TARGET dovetel_test_pch)
    return()
  endif()
  set(stub "${PROJECT_BINARY_DIR}/generated/dovetel_test_pch.cpp")
  file(CONFIGURE OUTPUT "${stub}" CONTENT "// Holds the tests' precompiled header.\n")
  add_library(dovetel_test_pch OBJECT EXCLUDE_FROM_ALL "${stub}")
  _dovetel_test_flags(dovetel_test_pch)
  target_precompile_headers(dovetel_test_pch PRIVATE
    <gtest/gtest.h> <boost/filesystem.hpp> <boost/make_shared.hpp> <boost/shared_ptr.hpp>
    <functional> <map> <string> <vector>)
endfunction()

# A test program compiles all its sources in one batch, so each test
# source keeps its helpers in a namespace named after the file
# (docx_word_merge_test.cpp: namespace docx_word_merge_test): an anonymous
# namespace would be shared by the whole batch, and one file's helper could
# silently answer another file's call. One batch instead of several of
# eight saves a fifth of a large program's compile time.
function(_dovetel_test_program program)
  _dovetel_test_pch()
  add_executable(${program})
  set_target_properties(${program} PROPERTIES UNITY_BUILD ${DOVETEL_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 0)
  target_link_libraries(${program} PRIVATE GTest::gtest_main)
  _dovetel_test_flags(${program})
  target_precompile_headers(${program} REUSE_FROM dovetel_test_pch)
  gtest_discover_tests(${program} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "DOVETEL_TEST_BINARY_DIR=${PROJECT_BINARY_DIR}")
endfunction()
