# Cross build for 64-bit Windows with Debian's MinGW-w64 compiler
# (package g++-mingw-w64-x86-64) and a static Qt built for it
# (scripts/test-windows unpacks one and passes its folder):
#   cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#         -DTALVENO_WINDOWS_QT=<qt folder>
# Without TALVENO_WINDOWS_QT only the Qt-free parts build: add
# -DTALVENO_WITH_QT=OFF.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALVENO_MINGW_TRIPLE x86_64-w64-mingw32)
# The "-posix" compiler: the default "-win32" one of GCC 12 has no std::mutex
# or std::thread, which the serial layer and the tests use; the Qt was built
# with it too.
set(CMAKE_C_COMPILER ${TALVENO_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALVENO_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALVENO_MINGW_TRIPLE}-windres)

# TALVENO_WINDOWS_DEPS: further folders of Windows libraries and packages,
# searched like the Qt folder (the audio libraries, the header-only ones).
# TALVENO_NO_WINE=ON: no Wine for CMake's checks, for the libraries' own builds.
# CMake reads this file again for its own test projects; they need the same.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALVENO_WINDOWS_QT TALVENO_WINDOWS_DEPS
     TALVENO_NO_WINE)

set(CMAKE_FIND_ROOT_PATH /usr/${TALVENO_MINGW_TRIPLE})
if(TALVENO_WINDOWS_QT)
    # Qt's libraries and packages are looked for under the root path only;
    # its code generators (moc, rcc, uic) are the build machine's, from
    # Debian's qt6-base-dev of the same version.
    list(APPEND CMAKE_FIND_ROOT_PATH ${TALVENO_WINDOWS_QT})
    list(APPEND CMAKE_PREFIX_PATH ${TALVENO_WINDOWS_QT})
    set(QT_HOST_PATH /usr)
    set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
if(TALVENO_WINDOWS_DEPS)
    list(APPEND CMAKE_FIND_ROOT_PATH ${TALVENO_WINDOWS_DEPS})
    list(APPEND CMAKE_PREFIX_PATH ${TALVENO_WINDOWS_DEPS})
    # pkg-config looks there only, not at the build machine's own libraries,
    # and gives the static libraries' own dependencies too. The prefix comes
    # from where each .pc file lies, so a moved folder still works.
    list(TRANSFORM TALVENO_WINDOWS_DEPS APPEND /lib/pkgconfig OUTPUT_VARIABLE pc_dirs)
    string(REPLACE ";" ":" pc_dirs "${pc_dirs}")
    set(ENV{PKG_CONFIG_LIBDIR} "${pc_dirs}")
    set(ENV{PKG_CONFIG_PATH} "")
    set(PKG_CONFIG_ARGN --static --define-prefix)
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times and winpthreads linked in, so the programs run under
# Wine or on a Windows machine without MinGW's DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# ctest runs the test programs through Wine when it is installed (Debian's
# wine64 keeps its loader outside PATH).
if(NOT TALVENO_NO_WINE)
    find_program(TALVENO_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
endif()
if(TALVENO_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TALVENO_WINE})
endif()
