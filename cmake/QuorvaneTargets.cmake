# One library target per source folder. Sources are globbed so that adding a
# file to a folder needs no edit here.
#
#   quorvane_library(NAME <target> [DEPS <targets...>])
#   quorvane_test(NAME <target> [DEPS <targets...>])
include(GoogleTest)

# The Qt and standard headers nearly every file includes, compiled once per
# target: most of the build's time goes into parsing them.
function(quorvane_precompile_common_headers target)
  target_precompile_headers(${target} PRIVATE
    <QDateTime> <QObject> <QString> <QStringList> <QVariant>
    <algorithm> <functional> <memory> <optional> <vector>)
endfunction()

function(quorvane_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(NOT sources)
    # A folder with headers only (or nothing yet) still offers its target.
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
    return()
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${ARG_NAME} STATIC ${sources} ${headers})
  target_include_directories(${ARG_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
  quorvane_precompile_common_headers(${ARG_NAME})
endfunction()

# A test executable per test folder; every *_test.cpp in it is part of it.
# Each GoogleTest case becomes one CTest test.
function(quorvane_test)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE quorvane_test_support ${ARG_DEPS})
  if(Qt6::Widgets IN_LIST ARG_DEPS)
    # Widget tests need a QApplication, so they build their own main.
    target_compile_definitions(${ARG_NAME} PRIVATE QUORVANE_TEST_WIDGETS)
    target_sources(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
  endif()
  quorvane_precompile_common_headers(${ARG_NAME})
  target_precompile_headers(${ARG_NAME} PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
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
