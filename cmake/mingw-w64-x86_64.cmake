# Cross toolchain for 64-bit Windows with Debian's MinGW-w64 compilers
# (posix thread model, so std::thread and std::mutex are there), linking
# statically: the programs and tests need no DLL beside the system's.
#
# The static libraries built by scripts/win-deps.sh are found through
# TALLBELL_WIN_DEPS (cache variable or environment variable):
#   TALLBELL_WIN_DEPS=$(scripts/win-deps.sh | tail -n1) cmake --preset win32
# Cross-built test programs run under Wine through scripts/wine-run.sh.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TALLBELL_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TALLBELL_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLBELL_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLBELL_MINGW_TRIPLE}-windres)

# The deps prefix: an explicit cache value wins, then the environment. It is
# kept in the cache so a later reconfigure without the variable still finds it.
if(NOT TALLBELL_WIN_DEPS AND DEFINED ENV{TALLBELL_WIN_DEPS})
  set(TALLBELL_WIN_DEPS "$ENV{TALLBELL_WIN_DEPS}")
endif()
if(TALLBELL_WIN_DEPS)
  set(TALLBELL_WIN_DEPS "${TALLBELL_WIN_DEPS}" CACHE PATH
    "Prefix of the static Windows libraries (output of scripts/win-deps.sh)" FORCE)
elseif(NOT CMAKE_IN_TRY_COMPILE)
  message(WARNING "TALLBELL_WIN_DEPS is not set: run scripts/win-deps.sh and pass its "
    "last line as -DTALLBELL_WIN_DEPS=... or in the environment")
endif()
# try_compile projects read this file again without the parent's cache.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALLBELL_WIN_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${TALLBELL_MINGW_TRIPLE})
if(TALLBELL_WIN_DEPS)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${TALLBELL_WIN_DEPS}")
endif()
# Build tools come from the build machine, everything linked in from the target roots.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config must not hand out the build machine's libraries.
set(_tallbell_pc_dirs "/usr/${TALLBELL_MINGW_TRIPLE}/lib/pkgconfig")
if(TALLBELL_WIN_DEPS)
  set(_tallbell_pc_dirs "${TALLBELL_WIN_DEPS}/lib/pkgconfig:${_tallbell_pc_dirs}")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${_tallbell_pc_dirs}")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
unset(_tallbell_pc_dirs)

# Static by default. NOTE: the MinGW platform module prefers import libraries
# (.dll.a) in find_library, and the mingw zlib package ships one; FindZLIB's
# switch picks libz.a instead.
set(BUILD_SHARED_LIBS OFF CACHE BOOL "Build shared libraries")
set(ZLIB_USE_STATIC_LIBS ON)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

# ctest (and gtest_discover_tests) start cross-built programs through Wine.
cmake_path(ABSOLUTE_PATH CMAKE_CURRENT_LIST_DIR NORMALIZE OUTPUT_VARIABLE _tallbell_here)
cmake_path(APPEND _tallbell_here .. scripts wine-run.sh OUTPUT_VARIABLE _tallbell_wine_run)
cmake_path(NORMAL_PATH _tallbell_wine_run)
set(CMAKE_CROSSCOMPILING_EMULATOR "${_tallbell_wine_run}")
unset(_tallbell_here)
unset(_tallbell_wine_run)
