# Copies the script `from` to `to` without its sourceMappingURL comment.
#   cmake -Dfrom=FILE -Dto=FILE -P without-source-map.cmake
file(READ ${from} script)
string(REGEX REPLACE "\n//# sourceMappingURL=[^\n]*\n?$" "\n" script "${script}")
file(WRITE ${to} "${script}")
