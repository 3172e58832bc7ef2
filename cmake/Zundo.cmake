# Shared helpers for the library and test targets.

# Outside libraries every folder may use (SANE only in the scanner helper,
# never in the program: see src/shell/scan).
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(XLSXWRITER REQUIRED IMPORTED_TARGET xlsxwriter)
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
find_path(ZINT_INCLUDE zint.h REQUIRED)
# zlib comes with libzip; the backup deflates its entries itself, side by
# side, with libdeflate, and reads them back with zlib.
find_package(ZLIB REQUIRED)
pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
# The electronic invoice checks every file it writes against the FatturaPA
# schema with libxml2.
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)

add_library(zundo_deps INTERFACE)
target_include_directories(zundo_deps INTERFACE ${CMAKE_SOURCE_DIR}/src)

# libzip, libxlsxwriter, libxml2, zint and libdeflate are not linked:
# src/platform loads them at their first call (platform/LoadedLibrary.h), so
# only their headers are used. Each library's header folder reaches only the
# targets whose sources include its header (zundo_outside_headers below),
# and it is the folder of that header alone, not what the library's
# pkg-config file adds for the libraries it uses itself: Debian 13's
# xlsxwriter brings minizip's folder, whose zip.h would stand in for
# libzip's.
# Each outside header a source may include, with the header that finds its
# folder.
set(ZUNDO_OUTSIDE_HEADERS zip.h xlsxwriter.h libxml/ zint.h libdeflate.h)
find_path(ZUNDO_HEADERS_zip_h zip.h HINTS ${LIBZIP_INCLUDEDIR} NO_CACHE REQUIRED)
find_path(ZUNDO_HEADERS_xlsxwriter_h xlsxwriter.h HINTS ${XLSXWRITER_INCLUDEDIR} NO_CACHE REQUIRED)
find_path(ZUNDO_HEADERS_libxml_ libxml/parser.h HINTS ${LIBXML2_INCLUDE_DIRS} NO_CACHE REQUIRED)
set(ZUNDO_HEADERS_zint_h ${ZINT_INCLUDE})
find_path(ZUNDO_HEADERS_libdeflate_h libdeflate.h HINTS ${LIBDEFLATE_INCLUDEDIR} NO_CACHE REQUIRED)
foreach(header IN LISTS ZUNDO_OUTSIDE_HEADERS)
  string(MAKE_C_IDENTIFIER ${header} name)
  add_library(zundo_headers_${name} INTERFACE)
  target_include_directories(zundo_headers_${name} SYSTEM INTERFACE ${ZUNDO_HEADERS_${name}})
endforeach()

# zundo_outside_headers(<target> <files>...): the target gets the header
# folder of each outside library one of its files includes (PUBLIC from a
# header, PRIVATE from a source).
function(zundo_outside_headers target)
  foreach(file IN LISTS ARGN)
    if(NOT file MATCHES "\\.(cpp|h)$")
      continue()
    endif()
    file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]*<")
    foreach(header IN LISTS ZUNDO_OUTSIDE_HEADERS)
      string(MAKE_C_IDENTIFIER ${header} name)
      string(REPLACE "." "\\." pattern ${header})
      if(includes MATCHES "<${pattern}")
        if(file MATCHES "\\.h$")
          target_link_libraries(${target} PUBLIC zundo_headers_${name})
        else()
          target_link_libraries(${target} PRIVATE zundo_headers_${name})
        endif()
      endif()
    endforeach()
  endforeach()
endfunction()

target_link_libraries(zundo_deps INTERFACE
  Qt6::Widgets Qt6::PrintSupport SQLite::SQLite3
  ZLIB::ZLIB Threads::Threads ${CMAKE_DL_LIBS})

# One precompiled header for every target: built once, reused. It holds what
# most units include and no more: the Qt umbrella headers would double its
# size for no gain with clang, cost every unit dearly with GCC, and hide
# missing includes.
add_library(zundo_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
target_link_libraries(zundo_pch PUBLIC zundo_deps)
target_precompile_headers(zundo_pch PRIVATE
  <QString> <QStringList> <QDir> <QFile> <QApplication> <QWidget> <QPushButton> <QLabel> <QLineEdit>
  <string> <vector> <map> <memory> <functional> <optional> <array> <cstdint>)

include(${CMAKE_CURRENT_LIST_DIR}/ZundoWalls.cmake)

# Folders that every test program links beside its own (through the shared
# test main, tests/CMakeLists.txt): built, with what they use, wherever a
# folder's tests are.
set(ZUNDO_TEST_MAIN_FOLDERS isam)

# Builds the library of every declared folder that has sources (`only` not
# empty: the folders named, those they use, and those their tests link).
# Sets, for the callers: ZUNDO_FOLDERS (folders built), ZUNDO_TEST_FOLDERS
# (folders whose tests are built) and ZUNDO_LIBS (the libraries, bottom
# layer first).
function(zundo_build_folders only)
  get_property(declared GLOBAL PROPERTY ZUNDO_DECLARED)
  if(only)
    set(wanted "")
    foreach(folder IN LISTS only ZUNDO_TEST_MAIN_FOLDERS)
      if(NOT folder IN_LIST declared)
        message(FATAL_ERROR "ZUNDO_ONLY_FOLDERS: ${folder} is not a folder of src/")
      endif()
      get_property(below GLOBAL PROPERTY ZUNDO_CLOSURE_${folder})
      list(APPEND wanted ${folder} ${below})
    endforeach()
    set(tested ${only})
  else()
    set(wanted ${declared})
    set(tested ${declared})
  endif()
  set(built "")
  set(libs "")
  set(faults "")
  foreach(folder IN LISTS declared)
    if(NOT folder IN_LIST wanted)
      continue()
    endif()
    list(APPEND built ${folder})
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/src/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/src/${folder}/*.h
         ${CMAKE_SOURCE_DIR}/src/${folder}/*.qrc)
    set(cpp ${sources})
    list(FILTER cpp INCLUDE REGEX "\\.cpp$")
    if(NOT cpp)
      continue()
    endif()
    file(GLOB tests CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
    zundo_check_includes(${folder} ${CMAKE_SOURCE_DIR} folder_faults ${sources} ${tests})
    list(APPEND faults ${folder_faults})
    set(target zundo_${folder})
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC zundo_deps)
    zundo_outside_headers(${target} ${sources})
    get_property(deps GLOBAL PROPERTY ZUNDO_DEPENDS_${folder})
    foreach(dep IN LISTS deps)
      if(TARGET zundo_${dep})
        target_link_libraries(${target} PUBLIC zundo_${dep})
      endif()
    endforeach()
    target_precompile_headers(${target} REUSE_FROM zundo_pch)
    list(APPEND libs ${target})
  endforeach()
  if(faults)
    zundo_walls_message(text ${faults})
    message(FATAL_ERROR "${text}")
  endif()
  set(ZUNDO_FOLDERS ${built} PARENT_SCOPE)
  list(FILTER tested INCLUDE REGEX ".")
  set(ZUNDO_TEST_FOLDERS ${tested} PARENT_SCOPE)
  set(ZUNDO_LIBS ${libs} PARENT_SCOPE)
endfunction()

# How long a test program may run before CTest stops it: a backstop only.
# A hang is caught sooner, and named with its stacks, by the watchdog over
# each test case in the shared test main (tests/test_watchdog.h: 300 s, or
# the case's own limit). Measured with ./test.sh on 8 cores beside a cold
# -j8 build of a second clone (../shared/tools/busy-machine.sh, load 12 to
# 20), the longest CTest test took 100 s with the scratch folders in memory
# and 112 s with them on the disk: the backstop is over three times that.
set(ZUNDO_TEST_TIMEOUT 1200)

# The longest programs run as several CTest tests, each with a share of the
# cases (GoogleTest's shards), so that ctest -j spreads them over the cores.
set(ZUNDO_TEST_SHARDS_admin 3)
set(ZUNDO_TEST_SHARDS_documents 4)
set(ZUNDO_TEST_SHARDS_entries 2)
set(ZUNDO_TEST_SHARDS_warehouse 2)
set(ZUNDO_TEST_SHARDS_shell 2)
set(ZUNDO_TEST_SHARDS_einvoice 3)
set(ZUNDO_TEST_SHARDS_einvoice_italian 2)
set(ZUNDO_TEST_SHARDS_office 2)
set(ZUNDO_TEST_SHARDS_office_italian 2)

# zundo_add_program_test(<name> <folder> <target> <environment>): registers
# the test program as the CTest test <name>, or as <name>_<k>of<n> when the
# folder's program is split in n shards; the names go in ZUNDO_TESTS_<name>
# (a global property) for the properties set later.
function(zundo_add_program_test name folder target environment)
  set(shards 1)
  if(DEFINED ZUNDO_TEST_SHARDS_${folder})
    set(shards ${ZUNDO_TEST_SHARDS_${folder}})
  endif()
  set(names "")
  if(shards EQUAL 1)
    add_test(NAME ${name} COMMAND ${target})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}" TIMEOUT ${ZUNDO_TEST_TIMEOUT})
    list(APPEND names ${name})
  else()
    math(EXPR last "${shards} - 1")
    foreach(index RANGE ${last})
      math(EXPR k "${index} + 1")
      set(shard ${name}_${k}of${shards})
      add_test(NAME ${shard} COMMAND ${target})
      set_tests_properties(${shard} PROPERTIES
        ENVIRONMENT "${environment};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
        TIMEOUT ${ZUNDO_TEST_TIMEOUT})
      list(APPEND names ${shard})
    endforeach()
  endif()
  set_property(GLOBAL PROPERTY ZUNDO_TESTS_${name} ${names})
endfunction()

# zundo_test(<folder>): the sources of tests/<folder> make one test
# executable, registered with CTest (in shards where the folder says so).
function(zundo_test folder)
  file(GLOB sources CONFIGURE_DEPENDS
       ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/tests/${folder}/*.h)
  if(NOT sources OR NOT TARGET zundo_${folder})
    return()
  endif()
  set(target test_${folder})
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE zundo_testmain zundo_${folder})
  zundo_outside_headers(${target} ${sources})
  target_precompile_headers(${target} REUSE_FROM zundo_pch)
  zundo_add_program_test(${folder} ${folder} ${target}
    "QT_QPA_PLATFORM=offscreen;ZUNDO_TEST_TMP=${CMAKE_BINARY_DIR}/testtmp;ZUNDO_SOURCE_DIR=${CMAKE_SOURCE_DIR}")
endfunction()

# zundo_check_linked_folders(): every library of a folder that a target of
# the build links is built. Run once every target is made: a partial build
# (ZUNDO_ONLY_FOLDERS) whose set misses a folder its targets link fails
# here, naming both, rather than at the link ("cannot find -lzundo_...").
function(zundo_check_linked_folders)
  get_property(declared GLOBAL PROPERTY ZUNDO_DECLARED)
  set(dirs ${CMAKE_SOURCE_DIR})
  set(faults "")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(sub DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${sub})
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      set(linked "")
      if(NOT type STREQUAL "INTERFACE_LIBRARY")
        get_target_property(linked ${target} LINK_LIBRARIES)
      endif()
      get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
      foreach(lib IN LISTS linked interface)
        if(lib MATCHES "^zundo_(.+)$" AND CMAKE_MATCH_1 IN_LIST declared AND NOT TARGET ${lib})
          list(APPEND faults "${target} links ${lib}, which this build leaves out")
        endif()
      endforeach()
    endforeach()
  endwhile()
  if(faults)
    list(REMOVE_DUPLICATES faults)
    list(JOIN faults "\n  " text)
    message(FATAL_ERROR "Folders linked but not built (ZUNDO_TEST_MAIN_FOLDERS, cmake/Zundo.cmake):\n  ${text}")
  endif()
endfunction()
