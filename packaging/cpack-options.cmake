# Read by cpack before it makes each package (CPACK_PROJECT_CONFIG_FILE).
#
# Every time in a package is SOURCE_DATE_EPOCH: when it is not given, the
# date of the last commit; outside a git checkout (an unpacked source
# tarball), the date of the files in it, which the tarball fixed.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY ${CPACK_DIALOGUES_SOURCE_DIR}
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed OR epoch STREQUAL "")
        file(TIMESTAMP ${CPACK_DIALOGUES_SOURCE_DIR}/CMakeLists.txt epoch %s UTC)
    endif()
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
endif()

# The source tarball holds the files that git tracks and nothing else: all
# that git does not track is left out by name.
string(FIND "${CPACK_INSTALLED_DIRECTORIES}" "${CPACK_DIALOGUES_SOURCE_DIR};" at)
if(at EQUAL 0) # the source tarball's run
    execute_process(COMMAND git ls-files --others --directory
        WORKING_DIRECTORY ${CPACK_DIALOGUES_SOURCE_DIR}
        OUTPUT_VARIABLE untracked ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed)
        string(REPLACE "\n" ";" untracked "${untracked}")
        foreach(path IN LISTS untracked)
            if(path)
                set(path "${CPACK_DIALOGUES_SOURCE_DIR}/${path}")
                string(REGEX REPLACE "([.+*?^$()|])" "\\\\\\1" path "${path}")
                list(APPEND CPACK_IGNORE_FILES "^${path}")
            endif()
        endforeach()
    endif()
endif()
