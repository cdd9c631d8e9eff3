# Writes the cue sheet IN as a C++ source OUT defining built_in_cue_sheet,
# so that brovanel-assets needs no file of the sources at run time.
# Usage: cmake -DIN=assets/cues.txt -DOUT=cue_sheet_text.cpp -P embed_cue_sheet.cmake
file(READ "${IN}" text)
string(FIND "${text}" ")cue_sheet\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${IN} holds the raw string's closing delimiter")
endif()
file(WRITE "${OUT}.tmp"
  "// Generated from assets/cues.txt by embed_cue_sheet.cmake; do not edit.\n"
  "#include \"assets/music.h\"\n\n"
  "const char* const built_in_cue_sheet = R\"cue_sheet(${text})cue_sheet\";\n")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
