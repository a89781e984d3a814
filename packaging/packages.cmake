# The packages: a .deb and, where rpmbuild is installed, an .rpm on Linux; a
# .zip on Windows, one of the WebAssembly (WASI) build and one of the web
# page (its folder, web/CMakeLists.txt installs it); and the source
# tarball (package_source), which holds the files that git tracks. All of them are the same bit for bit whenever they
# are built from the same commit, wherever and whenever that is:
# - every time in them is SOURCE_DATE_EPOCH, which the packaging reads;
#   when it is not given, the last commit's date (cpack-options.cmake);
# - owners are root, modes do not depend on the umask, entries come in the
#   order of their names (remake.cmake makes the archives again that CPack
#   orders by the file system and owns by the builder), and the compressors
#   write no time or name;
# - SHA256SUMS beside the packages lists them all (sha256sum -c reads it).
# Included from the top-level CMakeLists.txt, after the install rules.

set(CPACK_VERBATIM_VARIABLES ON) # the values below reach cpack as they are written
set(CPACK_PACKAGE_VENDOR "The dialogues authors")
set(CPACK_PACKAGE_CONTACT "The dialogues authors <dialogues@example.invalid>")
# The long description: a sentence on each program, from programs.json.
set(described "")
foreach(program about IN ZIP_LISTS DIALOGUES_PROGRAMS DIALOGUES_ABOUT)
    string(APPEND described " ${program} ${about}.")
endforeach()
string(STRIP "${described}" described)
dialogues_wrap(CPACK_PACKAGE_DESCRIPTION "${described}" 72 "")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-options.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/remake.cmake ${CMAKE_CURRENT_LIST_DIR}/checksums.cmake)
set(CPACK_DIALOGUES_SOURCE_DIR ${PROJECT_SOURCE_DIR}) # for cpack-options.cmake

# Debian
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON) # Depends, from the libraries that the programs need

# Fedora and openSUSE: NAME-VERSION-RELEASE.ARCH.rpm, with what the .deb says
# of itself; Requires computed by rpmbuild. The folders that every system
# has belong to its own packages.
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_RPM_PACKAGE_GROUP "Applications/Text")
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION /usr/share/man /usr/share/man/man1)
# rpmbuild's own times, host and file times from SOURCE_DATE_EPOCH.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${CPACK_PACKAGE_CONTACT}
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible")

# The source tarball: what git tracks, which cpack-options.cmake finds; and
# where git is not at hand, all but build trees and git's own files.
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\.git/" "/build/")

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_SYSTEM_NAME win64)
elseif(WASI)
    # The programs are stripped when linked; CPack's strip does not read
    # WebAssembly.
    set(CPACK_GENERATOR ZIP)
    if(DIALOGUES_WEB)
        set(CPACK_SYSTEM_NAME web)
    else()
        set(CPACK_SYSTEM_NAME wasi)
    endif()
    set(CPACK_STRIP_FILES OFF)
else()
    set(CPACK_GENERATOR DEB)
    find_program(RPMBUILD rpmbuild)
    if(RPMBUILD)
        list(APPEND CPACK_GENERATOR RPM)
    endif()
endif()
include(CPack)
