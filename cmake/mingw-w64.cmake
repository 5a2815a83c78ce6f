# Cross-builds the Windows flavour of mxarc with Debian's MinGW-w64 (the
# posix-threads variant, whose libstdc++ has std::thread and std::mutex for
# GoogleTest). The program links statically, so mxarc.exe needs no DLL beyond
# Windows' own.
#
#   cmake -S . -B build-windows -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MXARC_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MXARC_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MXARC_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MXARC_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MXARC_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No link time in the PE header either, so two builds of the same sources
# give the same mxarc.exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# Test programs run under Wine's 64-bit loader (`wine` itself only adds a
# warning about the missing 32-bit half), in a Wine prefix of the build
# folder, so CTest works the same whoever runs it. scripts/test-windows.sh
# creates the prefix once before the tests; Wine's own messages stay off.
find_program(MXARC_WINE NAMES wine64 wine
  PATHS /usr/lib/wine /usr/lib/x86_64-linux-gnu/wine NO_CMAKE_FIND_ROOT_PATH)
if(MXARC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR env
    WINEPREFIX=${CMAKE_BINARY_DIR}/wine WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml= ${MXARC_WINE})
endif()
