# Writes a C++ source that holds the bytes of a text file, so the product manifest is compiled into the shell
# exactly as it stands in the repository.
#   cmake -DINPUT=<file> -DOUTPUT=<source> -P embed_manifest.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
set(lines "")
set(offset 0)
# Sixteen bytes (32 hex digits) to a line keeps the generated file readable.
while(offset LESS hex_length)
  string(SUBSTRING "${hex}" ${offset} 32 chunk)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1', " chunk "${chunk}")
  string(APPEND lines "    ${chunk}\n")
  math(EXPR offset "${offset} + 32")
endwhile()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} at build time; do not edit.
#include \"shell/manifest.h\"

namespace tw::shell {

namespace {
constexpr char kManifest[] = {
${lines}    '\\0'};
}  // namespace

std::string_view product_manifest_text() { return std::string_view(kManifest, sizeof kManifest - 1); }

}  // namespace tw::shell
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
