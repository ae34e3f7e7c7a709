# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix thread model). The program and the
# test programs link libgcc, libstdc++ and winpthread statically, so they need only system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LINDRA_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LINDRA_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LINDRA_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LINDRA_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LINDRA_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows 10 API level: AdjustWindowRectExForDpi, GetDpiForWindow and friends.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00 UNICODE _UNICODE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Packages the target has no build of: header-only JSON from the build machine, GoogleTest from
# Debian's source. Their config files live beside this one.
set(nlohmann_json_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw")
set(GTest_DIR "${CMAKE_CURRENT_LIST_DIR}/mingw")

# ctest runs the Windows programs under Wine, each build tree with a Wine prefix of its own.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/wine-run")
