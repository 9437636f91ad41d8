# cmake -DIN=<file> -DOUT=<file.cpp> -DNAME=<function> -P embed_text.cmake
# Writes a C++ source whose function NAME() returns the bytes of IN as a
# std::string_view: a data file of resources/ built into the program.
file(READ "${IN}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUT}.tmp"
"// Generated from ${IN} by cmake/embed_text.cmake; do not edit.\n"
"#include <string_view>\n"
"namespace grivlet {\n"
"namespace {\n"
"const char kBytes[] = {\n    ${bytes}'\\0'};\n"
"}  // namespace\n"
"std::string_view ${NAME}() { return std::string_view(kBytes, sizeof kBytes - 1); }\n"
"}  // namespace grivlet\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
