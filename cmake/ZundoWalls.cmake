# The walls between the folders of src/: the folder list and the check of
# every folder's includes against it. Plain CMake, with no target: the
# configuration runs it over the whole tree, and the test `walls`
# (cmake/walls_test.cmake, in script mode) over small fixtures and the tree.

# zundo_folder(<folder> [DEPENDS <folder>...]): declares a folder of src/ and
# the folders whose headers it includes (its sources and its tests together).
# Folders are declared from the bottom layer up, and a folder may only name
# folders declared before it.
function(zundo_folder folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DEPENDS")
  get_property(declared GLOBAL PROPERTY ZUNDO_DECLARED)
  if(folder IN_LIST declared)
    message(FATAL_ERROR "Folder ${folder} is declared twice")
  endif()
  set(closure "")
  foreach(dep IN LISTS arg_DEPENDS)
    if(NOT dep IN_LIST declared)
      message(FATAL_ERROR "Folder ${folder} uses ${dep}, which is not declared below it: "
                          "the layers must point one way")
    endif()
    get_property(below GLOBAL PROPERTY ZUNDO_CLOSURE_${dep})
    list(APPEND closure ${dep} ${below})
  endforeach()
  list(REMOVE_DUPLICATES closure)
  set_property(GLOBAL PROPERTY ZUNDO_DEPENDS_${folder} ${arg_DEPENDS})
  set_property(GLOBAL PROPERTY ZUNDO_CLOSURE_${folder} ${closure})
  set_property(GLOBAL APPEND PROPERTY ZUNDO_DECLARED ${folder})
endfunction()

# zundo_check_includes(<folder> <root> <out> <file>...): sets <out> to the
# faults found in the files of `folder` (its sources and its tests, paths
# under `root`), one "<file>:<line>: <what>" per fault:
# - a header of another folder that `folder` does not list, even one it
#   reaches through a folder it lists (the list is compared, not its closure);
# - a header of a project folder included with angle brackets, or any include
#   through "..": project headers are written "<folder>/<name>.h";
# - a folder listed whose headers none of the files includes.
# Only the include lines naming a folder or ".." are read, and only those not
# plainly allowed are looked at one by one: the check costs about as much as
# reading the files' include lines once.
function(zundo_check_includes folder root out)
  get_property(declared GLOBAL PROPERTY ZUNDO_DECLARED)
  get_property(listed GLOBAL PROPERTY ZUNDO_DEPENDS_${folder})
  list(FIND declared ${folder} level)
  string(JOIN "|" names ${declared})
  string(JOIN "|" allowed ${folder} ${listed})
  set(head "^[ \t]*#[ \t]*include[ \t]*")
  set(faults "")
  set(used "")
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} lines REGEX
         "${head}(\"[A-Za-z0-9_]+/|<(${names})/|[<\"][^>\"]*\\.\\.)")
    if(NOT lines)
      continue()
    endif()
    # The folders included, and the lines that are not plainly allowed (a
    # header of the folder or of one it lists, in quotes, with no ".."):
    # nearly always none, so most files cost three list operations.
    set(folders ${lines})
    list(TRANSFORM folders REPLACE "${head}[<\"]([A-Za-z0-9_]+)/.*" "\\1")
    list(APPEND used ${folders})
    list(FILTER lines EXCLUDE REGEX
         "${head}\"(${allowed})/([^\".]|\\.[^\".])*\\.?\"")
    if(NOT lines)
      continue()
    endif()
    file(RELATIVE_PATH rel ${root} ${file})
    set(content "")
    set(cursor 0)
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "${head}([<\"])([^>\"]*)[>\"]")
        continue()
      endif()
      set(quote "${CMAKE_MATCH_1}")
      set(path "${CMAKE_MATCH_2}")
      if(quote STREQUAL "<")
        set(written "<${path}>")
      else()
        set(written "\"${path}\"")
      endif()
      set(fault "")
      set(used_folder "")
      if(path MATCHES "^([A-Za-z0-9_]+)/")
        set(used_folder ${CMAKE_MATCH_1})
        if(NOT used_folder IN_LIST declared)
          set(used_folder "")
        endif()
      endif()
      if(path MATCHES "(^|/)\\.\\.(/|$)")
        set(fault "includes ${written} through \"..\"")
      elseif(NOT used_folder STREQUAL "")
        list(FIND declared ${used_folder} used_level)
        if(quote STREQUAL "<")
          set(fault "includes ${written} with angle brackets")
        elseif(used_folder STREQUAL folder OR used_folder IN_LIST listed)
        elseif(used_level GREATER level)
          set(fault "includes ${written}: ${used_folder} is a folder above ${folder}")
        else()
          set(fault "includes ${written}: ${folder} does not list ${used_folder}")
        endif()
      endif()
      if(fault)
        # The line number, read only for the faults: the next line of the
        # file, from the last one found, that is this include line.
        if(NOT content)
          file(READ ${file} content)
          string(PREPEND content "\n")
        endif()
        string(SUBSTRING "${content}" ${cursor} -1 rest)
        string(FIND "${rest}" "\n${line}" at)
        if(at LESS 0)
          set(number "?")
        else()
          math(EXPR at "${cursor} + ${at}")
          string(SUBSTRING "${content}" 0 ${at} before)
          string(REGEX MATCHALL "\n" breaks "${before}")
          list(LENGTH breaks number)
          math(EXPR number "${number} + 1")
          math(EXPR cursor "${at} + 1")
        endif()
        list(APPEND faults "${rel}:${number}: ${fault}")
      endif()
    endforeach()
  endforeach()
  foreach(dep IN LISTS listed)
    if(NOT dep IN_LIST used)
      list(APPEND faults "CMakeLists.txt: ${folder} lists ${dep}, but includes none of its headers")
    endif()
  endforeach()
  set(${out} "${faults}" PARENT_SCOPE)
endfunction()

# zundo_folder_files(<root> <folder> <out>): the sources and the tests of a
# folder, the files the check reads.
function(zundo_folder_files root folder out)
  file(GLOB files ${root}/src/${folder}/*.cpp ${root}/src/${folder}/*.h
                  ${root}/tests/${folder}/*.cpp ${root}/tests/${folder}/*.h)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

# zundo_walls_message(<out> <fault>...): the text that fails the configuration.
function(zundo_walls_message out)
  list(LENGTH ARGN count)
  set(text "The folders' includes and their lists in CMakeLists.txt disagree (${count}):")
  foreach(fault IN LISTS ARGN)
    string(APPEND text "\n  ${fault}")
  endforeach()
  string(APPEND text "\n"
    "A folder of src/ (with its tests in tests/<folder>/) includes its own headers and those of "
    "the folders its list in CMakeLists.txt names, not of the folders these use in turn; it lists "
    "exactly the folders it includes, all of them declared below it. Project headers are "
    "included with quotes and their path from src/: #include \"<folder>/<name>.h\".")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
