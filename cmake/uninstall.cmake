# The uninstall target: removes the files of the last `cmake --install` from
# this build folder (install_manifest.txt, under the DESTDIR it used) and then
# the folders that install made (install_folders.cmake), deepest first, each
# only while it is empty: a folder that meanwhile holds something else stays.
# Given BUILD.
set(manifest "${BUILD}/install_manifest.txt")
set(note "${BUILD}/install_folders.cmake")
if(NOT EXISTS "${manifest}" OR NOT EXISTS "${note}")
  message(FATAL_ERROR "uninstall: nothing was installed from ${BUILD}")
endif()
include("${note}")
file(STRINGS "${manifest}" files)
foreach(file IN LISTS files)
  set(file "${PORTLOTSE_DESTDIR}${file}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
    if(IS_SYMLINK "${file}" OR EXISTS "${file}")
      message(FATAL_ERROR "uninstall: cannot remove ${file}")
    endif()
  endif()
endforeach()
# A child sorts after its parent: descending, children come first.
list(SORT PORTLOTSE_MADE_FOLDERS COMPARE STRING ORDER DESCENDING)
foreach(folder IN LISTS PORTLOTSE_MADE_FOLDERS)
  # rmdir removes a folder only while it is empty.
  execute_process(COMMAND rmdir -- "${folder}" RESULT_VARIABLE kept ERROR_QUIET)
  if(kept EQUAL 0)
    message(STATUS "Removing ${folder}/")
  endif()
endforeach()
