# The test `walls`: the include check of cmake/ZundoWalls.cmake, run in script
# mode (cmake -DZUNDO_SOURCE_DIR=<tree> -DZUNDO_WORK_DIR=<scratch> -P ...)
# with the folder lists of the tree's CMakeLists.txt:
# - over the tree itself, which passes (the configuration checks only when it
#   runs; this catches an include added since);
# - over fixture files dropped beside a folder's own files, each of which
#   must give exactly the faults listed for it, with their file and line.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/ZundoWalls.cmake)

set(failures 0)

# The folder lists, as the configuration declares them.
file(STRINGS ${ZUNDO_SOURCE_DIR}/CMakeLists.txt declarations REGEX "^[ \t]*zundo_folder\\(")
if(NOT declarations)
  message(FATAL_ERROR "No zundo_folder() in ${ZUNDO_SOURCE_DIR}/CMakeLists.txt")
endif()
foreach(declaration IN LISTS declarations)
  cmake_language(EVAL CODE "${declaration}")
endforeach()
get_property(declared GLOBAL PROPERTY ZUNDO_DECLARED)

# The tree: every folder with sources passes.
set(tree_faults "")
foreach(folder IN LISTS declared)
  file(GLOB cpp ${ZUNDO_SOURCE_DIR}/src/${folder}/*.cpp)
  if(cpp)
    zundo_folder_files(${ZUNDO_SOURCE_DIR} ${folder} files)
    zundo_check_includes(${folder} ${ZUNDO_SOURCE_DIR} faults ${files})
    list(APPEND tree_faults ${faults})
  endif()
endforeach()
if(tree_faults)
  zundo_walls_message(text ${tree_faults})
  message(SEND_ERROR "The tree:\n${text}")
  math(EXPR failures "${failures} + 1")
endif()

# expect_faults(<name> <folder> <text of the fixture file> [<fault>...]): the
# fixture file src/<folder>/WallsFixture.cpp gives exactly these faults of its
# own lines (whatever the folder's own files hold).
function(expect_faults name folder text)
  set(fixture ${ZUNDO_WORK_DIR}/src/${folder}/WallsFixture.cpp)
  file(WRITE ${fixture} "${text}")
  zundo_check_includes(${folder} ${ZUNDO_WORK_DIR} faults ${fixture})
  file(REMOVE ${fixture})
  list(FILTER faults INCLUDE REGEX "^src/${folder}/WallsFixture.cpp:")
  if(NOT "${faults}" STREQUAL "${ARGN}")
    string(REPLACE ";" "\n    " got "${faults}")
    string(REPLACE ";" "\n    " wanted "${ARGN}")
    message(SEND_ERROR "${name}:\n  got:\n    ${got}\n  wanted:\n    ${wanted}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

set(f "src/bank/WallsFixture.cpp")

expect_faults("includes the check lets through" bank [=[
#include "bank/BankAccounts.h"
#include "shell/Dispatcher.h"
#include "common/Messages.h"
#include "Local.h"
#include "main/Registrations.h"
#include <QString>
#include <sqlite3.h>
// #include "vat/VatCodeTable.h"
/* #include <documents/DocumentKinds.h> */
]=])

expect_faults("bank includes a header of vat" bank [=[
#include "shell/Dispatcher.h"

#include "vat/VatCodeTable.h"
]=] "${f}:3: includes \"vat/VatCodeTable.h\": bank does not list vat")

expect_faults("a folder reached only through a listed one" entries [=[
#include "accounts/AccountArchive.h"
  #  include "isam/vmx.h"
]=] "src/entries/WallsFixture.cpp:2: includes \"isam/vmx.h\": entries does not list isam")

expect_faults("vat includes a header of admin" vat [=[
#include "admin/CompanyData.h"
]=] "src/vat/WallsFixture.cpp:1: includes \"admin/CompanyData.h\": vat does not list admin")

expect_faults("a folder above" vat [=[
#include "documents/DocumentKinds.h"
]=] "src/vat/WallsFixture.cpp:1: includes \"documents/DocumentKinds.h\": documents is a folder above vat")

expect_faults("angle brackets, a listed folder, the folder itself and one not listed" bank [=[
#include <shell/Dispatcher.h>
#include	<bank/BankAccounts.h>
#include <vat/VatCodeTable.h>
]=] "${f}:1: includes <shell/Dispatcher.h> with angle brackets"
    "${f}:2: includes <bank/BankAccounts.h> with angle brackets"
    "${f}:3: includes <vat/VatCodeTable.h> with angle brackets")

expect_faults("includes through .." bank [=[
#include "../documents/DocumentKinds.h"
#include "../BankAccounts.h"
#include "shell/../vat/VatCodeTable.h"
#include <../bank/BankAccounts.h>
#include "..hidden.h"
]=] "${f}:1: includes \"../documents/DocumentKinds.h\" through \"..\""
    "${f}:2: includes \"../BankAccounts.h\" through \"..\""
    "${f}:3: includes \"shell/../vat/VatCodeTable.h\" through \"..\""
    "${f}:4: includes <../bank/BankAccounts.h> through \"..\"")

expect_faults("every fault with its own line" bank [=[
#include "vat/VatCodeTable.h"
// the same line again, after a comment naming it: "vat/VatCodeTable.h"

#include "vat/VatCodeTable.h"
#include "shell/Dispatcher.h"
#include "vat/VatCodeTable.h"
]=] "${f}:1: includes \"vat/VatCodeTable.h\": bank does not list vat"
    "${f}:4: includes \"vat/VatCodeTable.h\": bank does not list vat"
    "${f}:6: includes \"vat/VatCodeTable.h\": bank does not list vat")

# expect_list_faults(<name> <folder> <text> [<fault>...]): the same, with the
# faults of the folder's list, the fixture being the folder's only file.
function(expect_list_faults name folder text)
  set(fixture ${ZUNDO_WORK_DIR}/src/${folder}/WallsFixture.cpp)
  file(WRITE ${fixture} "${text}")
  zundo_check_includes(${folder} ${ZUNDO_WORK_DIR} faults ${fixture})
  file(REMOVE ${fixture})
  if(NOT "${faults}" STREQUAL "${ARGN}")
    string(REPLACE ";" "\n    " got "${faults}")
    string(REPLACE ";" "\n    " wanted "${ARGN}")
    message(SEND_ERROR "${name}:\n  got:\n    ${got}\n  wanted:\n    ${wanted}")
    math(EXPR failures "${failures} + 1")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()

expect_list_faults("folders listed and not included" vat [=[
#include "shell/Dispatcher.h"
#include "archive/Archives.h"
#include <print/PageModel.h>
]=] "src/vat/WallsFixture.cpp:3: includes <print/PageModel.h> with angle brackets"
    "CMakeLists.txt: vat lists common, but includes none of its headers")

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} of the include check's cases failed")
endif()
message(STATUS "The include check holds: the tree passes, every fixture gives its faults")
