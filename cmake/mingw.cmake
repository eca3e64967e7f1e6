# Cross-compiling for Windows with Debian's MinGW-w64; included by
# mingw-i686.cmake and mingw-x86_64.cmake, which name the target. The win32
# thread model: the posix one links winpthread, which needs Vista
# (GetTickCount64), and the program has one thread anyway.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${PORTLOTSE_MINGW_ARCH})
set(triple ${PORTLOTSE_MINGW_ARCH}-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-win32)
set(CMAKE_CXX_COMPILER ${triple}-g++-win32)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_ASM_NASM_COMPILER nasm)
# Libraries built for the target by scripts/build-windows live in its deps folder.
set(PORTLOTSE_WINDOWS_DEPS "${CMAKE_CURRENT_LIST_DIR}/../build-windows-deps/${PORTLOTSE_MINGW_ARCH}" CACHE PATH "")
set(CMAKE_FIND_ROOT_PATH /usr/${triple} ${PORTLOTSE_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Tests run under Wine (only the x86_64 build's run on these machines).
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../tests/windows/wine_run")
