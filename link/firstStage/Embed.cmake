# Turns a binary file into a C++ source that defines a function returning
# its bytes. Run with: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P Embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "((0x[0-9a-f][0-9a-f],){16})" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT}; do not edit.\n"
"#include \"link/firstStage/FirstStage.h\"\n\n"
"namespace ostrel {\n"
"namespace {\n"
"const std::uint8_t kBytes[${size}] = {\n    ${bytes}\n};\n"
"}  // namespace\n\n"
"std::span<const std::uint8_t> ${SYMBOL}() { return kBytes; }\n\n"
"}  // namespace ostrel\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
