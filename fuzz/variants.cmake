# The builds in which a program is fuzzed and swept, each with the
# program's own source, main renamed and its streams served from memory:
#   shipped    the buffers as shipped
#   tiny       a 5-byte read block and a 61-byte output buffer, so that
#              every block boundary is within reach of a short input
#   crlf       tiny, with Windows' line ends
#   portable   100-byte read blocks, which the integer reader's 64-byte
#              windows meet often, with the classification of bytes that
#              builds other than x86-64 use
#   sse2, popcnt, avx2, avx512
#              as shipped, with the integer reader's kernel of that name
#              forced, whatever the processor (x86-64 only); on one that
#              lacks its instructions, the run says so and does nothing
# dialogues_variant(TARGET PROGRAM VARIANT) sets TARGET up for one of them.
function(dialogues_variant target program variant)
    set(tiny CONSOLE_INPUT_BLOCK=5 CONSOLE_OUTPUT_BUFFER=61)
    set(portable CONSOLE_INPUT_BLOCK=100 CONSOLE_OUTPUT_BUFFER=61 CONSOLE_PORTABLE)
    target_sources(${target} PRIVATE
        ${PROJECT_SOURCE_DIR}/${program}/${program}.cpp ${PROJECT_SOURCE_DIR}/fuzz/driver.cpp)
    target_compile_definitions(${target} PRIVATE
        main=program_main CONSOLE_READ_HOOK=fuzz_read CONSOLE_WRITE_HOOK=fuzz_write
        CONSOLE_SEEK_HOOK=fuzz_seek CONSOLE_WAIT_HOOK=fuzz_wait
        $<$<STREQUAL:${variant},tiny>:${tiny}>
        $<$<STREQUAL:${variant},crlf>:${tiny};CONSOLE_CRLF=1>
        $<$<STREQUAL:${variant},portable>:${portable}>)
    list(FIND dialogues_kernels ${variant} kernel)
    if(kernel GREATER_EQUAL 0)
        target_compile_definitions(${target} PRIVATE CONSOLE_KERNEL=${kernel})
    endif()
    target_link_libraries(${target} PRIVATE console)
endfunction()

# The kernels, in their order in kernels::all (cpu_kernels.hpp).
set(dialogues_kernels)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$" AND NOT MSVC)
    set(dialogues_kernels sse2 popcnt avx2 avx512)
endif()
set(findkey_variants shipped tiny crlf portable ${dialogues_kernels})
set(spaceamp_variants shipped tiny crlf)
