# Builds for WebAssembly with WASI (preview 1) with Debian's clang, lld and
# wasi-libc (packages clang, lld, wasi-libc, libc++-14-dev-wasm32,
# libc++abi-14-dev-wasm32 and libclang-rt-14-dev-wasm32). Tests run the
# .wasm programs under Node.js, through wasi/run.mjs.
set(CMAKE_SYSTEM_NAME WASI) # described by Platform/WASI.cmake beside this file
set(CMAKE_SYSTEM_PROCESSOR wasm32)
list(APPEND CMAKE_MODULE_PATH ${CMAKE_CURRENT_LIST_DIR})

find_program(CMAKE_CXX_COMPILER NAMES clang++-14 clang++ REQUIRED)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
# C, for the page's textbook programs (web/textbook), which enable it.
find_program(CMAKE_C_COMPILER NAMES clang-14 clang REQUIRED)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr) # wasi-libc's headers and libraries are under .../wasm32-wasi there
# The linker is asked to make a program, not to try one out.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(NODE_EXECUTABLE node)
if(NODE_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${NODE_EXECUTABLE} --no-warnings ${CMAKE_CURRENT_LIST_DIR}/../wasi/run.mjs)
endif()
