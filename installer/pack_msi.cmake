# Packs one installer (installer/CMakeLists.txt): wixl builds OUTPUT from WXS
# with the DEFINES (a list of NAME=VALUE) and EstimatedSize, the size of EXE
# in KB for the entry under installed programs; then the Summary Information
# gets the product's language, which wixl writes as 1033 whatever the package
# says. Given WIXL, MSIBUILD, MSIINFO, ARCH, WXS, OUTPUT, EXE and DEFINES.
file(SIZE "${EXE}" bytes)
math(EXPR kilobytes "(${bytes} + 1023) / 1024")
set(args -a ${ARCH} -o "${OUTPUT}")
foreach(define IN LISTS DEFINES ITEMS EstimatedSize=${kilobytes})
  list(APPEND args -D "${define}")
endforeach()
execute_process(COMMAND "${WIXL}" ${args} "${WXS}" COMMAND_ERROR_IS_FATAL ANY)

# msibuild -s sets the subject, author and template together: the first two
# are passed back as wixl wrote them.
execute_process(COMMAND "${MSIINFO}" suminfo "${OUTPUT}" OUTPUT_VARIABLE summary COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${MSIINFO}" export "${OUTPUT}" Property OUTPUT_VARIABLE properties
  COMMAND_ERROR_IS_FATAL ANY)
foreach(field Subject Author Template)
  if(NOT summary MATCHES "(^|\n)${field}: ([^\r\n]*)")
    message(FATAL_ERROR "${OUTPUT}: wixl wrote no ${field} into the Summary Information")
  endif()
  set(${field} "${CMAKE_MATCH_2}")
endforeach()
if(NOT properties MATCHES "(^|\n)ProductLanguage\t([0-9]+)")
  message(FATAL_ERROR "${OUTPUT}: no ProductLanguage")
endif()
set(language ${CMAKE_MATCH_2})
string(REGEX REPLACE ";.*" "" platform "${Template}")
execute_process(COMMAND "${MSIBUILD}" "${OUTPUT}" -s "${Subject}" "${Author}" "${platform};${language}"
  COMMAND_ERROR_IS_FATAL ANY)
