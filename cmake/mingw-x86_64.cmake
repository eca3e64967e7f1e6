# The 64-bit (run under Wine here) target of MinGW-w64.
set(PORTLOTSE_MINGW_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
