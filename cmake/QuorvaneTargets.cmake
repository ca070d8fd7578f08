# One library target per source folder. Sources are globbed so that adding a
# file to a folder needs no edit here.
#
#   quorvane_library(NAME <target> [RECURSE] [DEPS <targets...>])
#   quorvane_test(NAME <target> [RECURSE] [DEPS <targets...>])
#
# RECURSE takes the sources of the folder's subfolders too, for a target whose
# folder is grouped into a subfolder per part.
include(GoogleTest)

# The Qt and standard headers nearly every file includes: most of the build's
# time would go into parsing them again for each file.
set(QUORVANE_COMMON_HEADERS
  <QDateTime> <QObject> <QString> <QStringList> <QVariant>
  <algorithm> <functional> <memory> <optional> <vector>)

# Test code is compiled for a fast build rather than fast code: it does little
# work of its own (the libraries and FFmpeg do the converting), but a
# GoogleTest file takes several times longer to compile than a library file.
# Line tables (-g1) keep file, line and function names for backtraces and
# sanitizer reports; full debug information takes half as long again.
# -O1 keeps the warnings that need optimisation's analysis; under the
# sanitizers, whose instrumentation makes optimising a test file take nearly
# twice as long, test code is left unoptimised while the libraries under test
# stay at -O1. The libraries and the program keep the build type's flags, and
# so does test code in a plain Debug build, made to step through a test.
if(QUORVANE_SANITIZE)
  set(QUORVANE_TEST_COMPILE_OPTIONS -O0 -g1)
elseif(CMAKE_BUILD_TYPE STREQUAL "Debug")
  set(QUORVANE_TEST_COMPILE_OPTIONS)
else()
  set(QUORVANE_TEST_COMPILE_OPTIONS -O1 -g1)
endif()

# Each precompiled header is built once, by a target of its own, and reused by
# every target of its kind (REUSE_FROM): one for the libraries, one for the
# tests. GCC takes a precompiled header only when the flags that shape it
# match; CMake adds -Winvalid-pch, which scripts/test.sh turns into an error
# (-Werror), so a mismatch stops the build instead of silently parsing the
# headers again. Targets that share one must therefore share its optimisation
# level, which is why the tests, compiled at their own, have their own.
set(QUORVANE_PCH_SOURCE ${PROJECT_BINARY_DIR}/quorvane_pch.cpp)
file(CONFIGURE OUTPUT ${QUORVANE_PCH_SOURCE} CONTENT "// Compiled only to build the precompiled headers.\n")

add_library(quorvane_library_pch OBJECT ${QUORVANE_PCH_SOURCE})
target_link_libraries(quorvane_library_pch PRIVATE Qt6::Core)
target_precompile_headers(quorvane_library_pch PRIVATE ${QUORVANE_COMMON_HEADERS})

# The .cpp and .h files of the current folder (and, with RECURSE, of its
# subfolders) into `out`.
function(quorvane_glob_sources out recurse)
  if(recurse)
    set(mode GLOB_RECURSE)
  else()
    set(mode GLOB)
  endif()
  file(${mode} files CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(${out} ${files} PARENT_SCOPE)
endfunction()

function(quorvane_library)
  cmake_parse_arguments(ARG "RECURSE" "NAME" "DEPS" ${ARGN})
  quorvane_glob_sources(files ${ARG_RECURSE})
  set(sources ${files})
  set(headers ${files})
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  list(FILTER headers INCLUDE REGEX "\\.h$")
  if(NOT sources)
    # A folder with headers only (or nothing yet) still offers its target.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${ARG_NAME} STATIC ${sources} ${headers})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${ARG_NAME} REUSE_FROM quorvane_library_pch)
endfunction()

# A test executable per test folder; every *_test.cpp in it is part of it.
# Each GoogleTest case becomes one CTest test.
function(quorvane_test)
  cmake_parse_arguments(ARG "RECURSE" "NAME" "DEPS" ${ARGN})
  quorvane_glob_sources(sources ${ARG_RECURSE})
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources} ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  target_link_libraries(${ARG_NAME} PRIVATE quorvane_test_support ${ARG_DEPS})
  if("Qt6::Widgets" IN_LIST ARG_DEPS)
    target_compile_definitions(${ARG_NAME} PRIVATE QUORVANE_TEST_WIDGETS)
  endif()
  target_compile_options(${ARG_NAME} PRIVATE ${QUORVANE_TEST_COMPILE_OPTIONS})
  target_precompile_headers(${ARG_NAME} REUSE_FROM quorvane_test_pch)
  gtest_discover_tests(${ARG_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300)
endfunction()

# Adds each listed subfolder that exists yet; subsystems land one by one.
function(quorvane_add_existing_subdirectories)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()
