# The shipped 32-bit target of MinGW-w64.
set(PORTLOTSE_MINGW_ARCH i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
