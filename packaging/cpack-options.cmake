# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).

# Whether the source is a git checkout of its own (not an unpacked source
# tarball, which may even lie inside another checkout).
set(source ${CPACK_DIALOGUES_SOURCE_DIR})
execute_process(COMMAND git rev-parse --show-toplevel WORKING_DIRECTORY ${source}
    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
set(checkout FALSE)
if(NOT failed)
    file(REAL_PATH ${top} top)
    file(REAL_PATH ${source} real_source)
    if(top STREQUAL real_source)
        set(checkout TRUE)
    endif()
endif()

# Every time in a package is SOURCE_DATE_EPOCH: when it is not given, the
# date of the last commit; in an unpacked source tarball, the time of its
# files, which the tarball fixed.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    if(checkout)
        execute_process(COMMAND git log -1 --format=%ct WORKING_DIRECTORY ${source}
            OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
    else()
        file(TIMESTAMP ${source}/CMakeLists.txt epoch %s UTC)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

# The source tarball holds the files that git tracks and nothing else: all
# that git does not track is left out by name.
string(FIND "${CPACK_INSTALLED_DIRECTORIES}" "${source};" at)
if(at EQUAL 0 AND checkout) # making the source tarball
    execute_process(COMMAND git ls-files --others --directory WORKING_DIRECTORY ${source}
        OUTPUT_VARIABLE untracked)
    string(REPLACE "\n" ";" untracked "${untracked}")
    foreach(path IN LISTS untracked)
        if(path)
            string(REGEX REPLACE "([.+*?^$()|])" "\\\\\\1" path "${source}/${path}")
            list(APPEND CPACK_IGNORE_FILES "^${path}")
        endif()
    endforeach()
endif()
