# Linux on 64-bit ARM, tested under qemu-aarch64.
set(processor aarch64)
set(triple aarch64-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
