# Cross-compiles for Linux on another processor with Debian's cross
# compilers (g++-TRIPLE), and runs the tests under qemu-user with the
# target's own libraries. Included by a file that sets `processor` and
# `triple`, and where they differ from those, `qemu` (the emulator's name)
# and `guest_address_space_mib` (how much address space the emulator gives
# a program, as a small 32-bit system would have).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${processor})

set(CMAKE_CXX_COMPILER ${triple}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

if(NOT qemu)
    set(qemu qemu-${processor})
endif()
find_program(QEMU_EXECUTABLE ${qemu})
if(QEMU_EXECUTABLE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${QEMU_EXECUTABLE} -L /usr/${triple})
    if(guest_address_space_mib)
        list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -R ${guest_address_space_mib}M)
    endif()
endif()
