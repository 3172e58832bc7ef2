# zundo_build_id(<source dir> <variable>): the number of a build, a hash of
# what the program and its modules are built from (every file of src/ and
# the build files, with their names), so that two builds of one tree agree.
function(zundo_build_id source_dir variable)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${source_dir}
       ${source_dir}/src/* ${source_dir}/cmake/* ${source_dir}/CMakeLists.txt)
  list(SORT files)
  set(hashes "")
  foreach(file IN LISTS files)
    file(SHA256 ${source_dir}/${file} hash)
    string(APPEND hashes "${file} ${hash}\n")
  endforeach()
  string(SHA256 all "${hashes}")
  string(SUBSTRING ${all} 0 16 id)
  set(${variable} ${id} PARENT_SCOPE)
endfunction()
