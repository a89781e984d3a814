# Run by cpack after it makes packages (CPACK_POST_BUILD_SCRIPTS): makes the
# source tarball, the .zip and the outer archive of the .deb again, so that
# they are the same on every build. CPack's own archives take the order of
# their entries from the file system, and their owners and modes from
# whoever builds them and the umask. Here the entries come in the order of
# their names, owned by root (the .zip names no owner), rw-r--r-- or
# rwxr-xr-x for folders and programs, with the time of SOURCE_DATE_EPOCH;
# gzip writes no name or time; the .deb's three members are put in a
# deterministic ar archive (owner 0, mode rw-r--r--, time 0), which dpkg
# reads like any other. It takes GNU tar, zip, ar and a POSIX shell: where one
# is not at hand, CPack's archive stays.
execute_process(COMMAND tar --version OUTPUT_VARIABLE tar_version ERROR_QUIET)
find_program(ZIP zip)
find_program(AR ar)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.tar\\.gz$" AND tar_version MATCHES "GNU tar")
        set(format tar)
    elseif(package MATCHES "\\.zip$" AND ZIP)
        set(format zip)
    elseif(package MATCHES "\\.deb$" AND AR)
        set(unpacked ${CPACK_TOPLEVEL_DIRECTORY}/remade)
        file(REMOVE_RECURSE ${unpacked})
        file(MAKE_DIRECTORY ${unpacked})
        execute_process(COMMAND ${AR} x ${package} WORKING_DIRECTORY ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
        file(GLOB members RELATIVE ${unpacked} ${unpacked}/control.tar.* ${unpacked}/data.tar.*)
        file(REMOVE ${package})
        execute_process(COMMAND ${AR} rcD ${package} debian-binary ${members}
            WORKING_DIRECTORY ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
        file(REMOVE_RECURSE ${unpacked})
        continue()
    else()
        continue()
    endif()
    set(unpacked ${CPACK_TOPLEVEL_DIRECTORY}/remade)
    file(REMOVE_RECURSE ${unpacked})
    file(MAKE_DIRECTORY ${unpacked})
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${package} WORKING_DIRECTORY ${unpacked}
        COMMAND_ERROR_IS_FATAL ANY)
    file(REMOVE ${package})
    set(epoch $ENV{SOURCE_DATE_EPOCH})
    if(format STREQUAL tar)
        execute_process(
            COMMAND tar --sort=name --owner=0 --group=0 --numeric-owner --mode=u=rwX,go=rX
                --mtime=@${epoch} --format=gnu -cf - ${CPACK_PACKAGE_FILE_NAME}
            COMMAND gzip -9n
            WORKING_DIRECTORY ${unpacked} OUTPUT_FILE ${package} COMMAND_ERROR_IS_FATAL ANY)
    else()
        # zip keeps each file's own time and mode, and no owner with -X;
        # its times are local, so UTC is the zone.
        execute_process(
            COMMAND sh -c [[chmod -R u=rwX,go=rX . && find . -exec touch -h -d "@$0" {} + &&
                find . -mindepth 1 | cut -c3- | LC_ALL=C sort | TZ=UTC "$1" -X -9 -q "$2" -@]]
                ${epoch} ${ZIP} ${package}
            WORKING_DIRECTORY ${unpacked} COMMAND_ERROR_IS_FATAL ANY)
    endif()
    file(REMOVE_RECURSE ${unpacked})
endforeach()
