# Writes one data file as a C++ array definition: cmake -DINPUT= -DOUTPUT= -DSYMBOL= -P embed_file.cmake
# The array is named SYMBOL and its byte count SYMBOL##Length, as declared in data/embedded_data.h.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_digits)
math(EXPR byte_count "${hex_digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
# 20 bytes per line keeps the generated source readable in a diff or a debugger.
string(REPEAT "0x..," 20 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" bytes "${bytes}")
get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
    "// Generated from data/${input_name} at build time; do not edit.\n"
    "#include \"data/embedded_data.h\"\n\n"
    "namespace zephyrant {\n\n"
    "const unsigned char ${SYMBOL}[] = {\n${bytes}\n};\n"
    "const int ${SYMBOL}Length = ${byte_count};\n\n"
    "}  // namespace zephyrant\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
