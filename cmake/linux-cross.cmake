# Cross-compiles for Linux on another processor with Debian's cross
# compilers (g++-TRIPLE), and runs the tests under qemu-user with the
# target's own libraries. Included by a file that sets `processor` and
# `triple`.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})

set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

find_program(QEMU_EXECUTABLE qemu-${processor})
if(QEMU_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_EXECUTABLE} -L /usr/${triple})
endif()
