# Run first by `cmake --install`: notes which of the folders that the install
# fills do not exist yet (and which of their parents, the prefix's too), so
# that the uninstall removes the folders the install made, and only those;
# and the DESTDIR, which install_manifest.txt leaves out. Given
# PORTLOTSE_INSTALL_FOLDERS (relative to the prefix) and PORTLOTSE_FOLDER_NOTE
# (the note, beside the manifest). An earlier note for the same prefix is kept
# for the folders that still exist: an install over an earlier one finds them,
# but they are still that one's.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(made "")
if(EXISTS "${PORTLOTSE_FOLDER_NOTE}")
  include("${PORTLOTSE_FOLDER_NOTE}")
  foreach(folder IN LISTS PORTLOTSE_MADE_FOLDERS)
    string(FIND "${folder}/" "${root}/" below)
    string(FIND "${root}/" "${folder}/" above)
    if((below EQUAL 0 OR above EQUAL 0) AND IS_DIRECTORY "${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(relative IN LISTS PORTLOTSE_INSTALL_FOLDERS)
  set(folder "${root}/${relative}")
  while(NOT EXISTS "${folder}")
    list(APPEND made "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
file(WRITE "${PORTLOTSE_FOLDER_NOTE}"
  "set(PORTLOTSE_DESTDIR [==[$ENV{DESTDIR}]==])\nset(PORTLOTSE_MADE_FOLDERS [==[${made}]==])\n")
