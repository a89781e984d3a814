# Linux on IBM Z: big-endian, tested under qemu-s390x.
set(processor s390x)
set(triple s390x-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
