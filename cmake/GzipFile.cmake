# portlotse_gzip(SOURCE): builds SOURCE.gz in the current build folder the way
# Debian wants installed documentation compressed (gzip -9n: best, and no
# name or time stamp in it, so that two builds give the same bytes).
function(portlotse_gzip source)
  get_filename_component(name ${source} NAME)
  set(copy ${CMAKE_CURRENT_BINARY_DIR}/${name})
  add_custom_command(OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_SOURCE_DIR}/${source} ${copy}
    COMMAND gzip -9nf ${copy}
    DEPENDS ${source} VERBATIM)
  add_custom_target(${name}.gz ALL DEPENDS ${copy}.gz)
endfunction()
