# Run by cpack after it makes packages (CPACK_POST_BUILD_SCRIPTS): writes
# their SHA-256 sums into SHA256SUMS beside them, in the form that
# `sha256sum -c SHA256SUMS` checks, one line a package in the order of
# their names. Lines for packages that another run of cpack made there are
# kept: the binary packages and the source tarball are made apart.
set(sums ${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS)
set(names)
if(EXISTS ${sums})
    file(STRINGS ${sums} lines)
    foreach(line IN LISTS lines)
        string(REGEX MATCH "^([0-9a-f]+)  (.+)$" line "${line}")
        set(hash_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
        list(APPEND names ${CMAKE_MATCH_2})
    endforeach()
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    cmake_path(GET package FILENAME name)
    file(SHA256 ${package} hash_${name})
    list(APPEND names ${name})
endforeach()
list(REMOVE_DUPLICATES names)
list(SORT names)
set(text "")
foreach(name IN LISTS names)
    string(APPEND text "${hash_${name}}  ${name}\n")
endforeach()
file(WRITE ${sums} "${text}")
