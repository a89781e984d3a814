# The programs, once, in programs.json at the top of the source tree: each
# one's name, whether it reads standard input, and the line that describes
# it; each is built from NAME/NAME.cpp. Included by the top-level
# CMakeLists.txt before project(), it sets:
#   DIALOGUES_LISTED       the file's text, for string(JSON)
#   DIALOGUES_PROGRAMS     the names, in the file's order
#   DIALOGUES_ABOUT        the line that describes each, in the same order
#   DIALOGUES_READING      those that read standard input
#   DIALOGUES_NOT_READING  those that read none
#   DIALOGUES_NAMED        the names as a sentence gives them: "a, b and c"
# and dialogues_wrap(). The scripts of tests/, fuzz/ and bench/ read the
# same file.
set(listed ${CMAKE_CURRENT_LIST_DIR}/../programs.json)
file(READ ${listed} DIALOGUES_LISTED)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${listed})
string(JSON count LENGTH "${DIALOGUES_LISTED}")
math(EXPR last "${count} - 1")
set(DIALOGUES_PROGRAMS)
set(DIALOGUES_ABOUT)
set(DIALOGUES_READING)
set(DIALOGUES_NOT_READING)
foreach(i RANGE ${last})
    string(JSON program GET "${DIALOGUES_LISTED}" ${i} name)
    string(JSON reads GET "${DIALOGUES_LISTED}" ${i} reads_input)
    string(JSON about GET "${DIALOGUES_LISTED}" ${i} about)
    if(about MATCHES ";")
        message(FATAL_ERROR "programs.json: ${program}'s line holds a ;, which a CMake list cannot")
    endif()
    list(APPEND DIALOGUES_PROGRAMS ${program})
    list(APPEND DIALOGUES_ABOUT "${about}")
    if(reads)
        list(APPEND DIALOGUES_READING ${program})
    else()
        list(APPEND DIALOGUES_NOT_READING ${program})
    endif()
endforeach()
set(named ${DIALOGUES_PROGRAMS})
list(POP_BACK named final)
list(JOIN named ", " DIALOGUES_NAMED)
if(named)
    string(APPEND DIALOGUES_NAMED " and ${final}")
else()
    set(DIALOGUES_NAMED ${final})
endif()

# dialogues_wrap(VARIABLE TEXT WIDTH INDENT): TEXT broken at spaces into
# lines of at most WIDTH characters (a longer word stands on a line of its
# own), each line after the first begun by INDENT, and set in VARIABLE. The
# first line is taken to begin as far in as the others, after a label of
# INDENT's width that the caller puts before it.
function(dialogues_wrap variable text width indent)
    if(text MATCHES ";")
        message(FATAL_ERROR "dialogues_wrap: a ; in \"${text}\"")
    endif()
    string(REGEX MATCHALL "[^ ]+" words "${text}")
    string(LENGTH "${indent}" margin)
    set(wrapped "")
    set(line "")
    set(used ${margin}) # the length of the line so far, its indent included
    foreach(word IN LISTS words)
        string(LENGTH "${word}" length)
        math(EXPR with "${used} + 1 + ${length}")
        if(line STREQUAL "")
            set(line "${word}")
            math(EXPR used "${used} + ${length}")
        elseif(with GREATER width)
            string(APPEND wrapped "${line}\n${indent}")
            set(line "${word}")
            math(EXPR used "${margin} + ${length}")
        else()
            string(APPEND line " ${word}")
            set(used ${with})
        endif()
    endforeach()
    set(${variable} "${wrapped}${line}" PARENT_SCOPE)
endfunction()
