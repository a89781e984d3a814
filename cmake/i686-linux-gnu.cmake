# Linux on 32-bit x86, tested under qemu-i386 in a 256 MiB address space.
set(processor i686)
set(qemu qemu-i386)
set(triple i686-linux-gnu)
set(guest_address_space_mib 256)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
