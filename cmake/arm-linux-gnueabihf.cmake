# Linux on 32-bit ARM with hardware floating point (Debian's armhf), tested
# under qemu-arm. Its address space is not made smaller: qemu-arm stops on
# an assertion with -R, as the page that the kernel shares with every ARM
# program lies at its top.
set(processor arm)
set(triple arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
