# Shared helpers for the library and test targets.

# Outside libraries every folder may use.
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
find_library(ZINT_LIBRARY NAMES zint REQUIRED)

add_library(zundo_deps INTERFACE)
target_include_directories(zundo_deps INTERFACE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(zundo_deps INTERFACE
  Qt6::Widgets Qt6::PrintSupport Qt6::Charts SQLite::SQLite3
  PkgConfig::LIBZIP PkgConfig::XLSXWRITER PkgConfig::SANE ${ZINT_LIBRARY} Threads::Threads)

# One precompiled header for every target: built once, reused.
add_library(zundo_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(zundo_pch PUBLIC zundo_deps)
target_precompile_headers(zundo_pch PRIVATE
  <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets>
  <string> <vector> <map> <memory> <functional> <optional> <array> <cstdint>)

# zundo_library(<folder>): the sources of src/<folder> (not its subfolders)
# make the static library zundo_<folder>.
function(zundo_library folder)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
       ${CMAKE_SOURCE_DIR}/src/${folder}/*.qrc)
  set(cpp ${sources})
  list(FILTER cpp INCLUDE REGEX "\\.cpp$")
  if(NOT cpp)
    return()
  endif()
  set(target zundo_${folder})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC zundo_deps)
  target_precompile_headers(${target} REUSE_FROM zundo_pch)
  set_property(GLOBAL APPEND PROPERTY ZUNDO_LIBS ${target})
endfunction()

# zundo_test(<folder>): the sources of tests/<folder> make one test
# executable, registered as one CTest test.
function(zundo_test folder)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
  if(NOT sources)
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE zundo_testmain zundo_all)
  target_precompile_headers(${target} REUSE_FROM zundo_pch)
  add_test(NAME ${folder} COMMAND ${target})
  set_tests_properties(${folder} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ZUNDO_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;ZUNDO_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
    TIMEOUT 900)
endfunction()
