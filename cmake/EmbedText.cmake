# Turns a text file of the tree (a Lua library, say) into a C++ source that
# defines its bytes, so that the text stays a file of its own and is built
# into the program.
#
#   ql_embed_text(<target> <file> <symbol>)
#
# adds to the target a source that defines, in namespace QL50,
#   extern const char <symbol>[];          the bytes, followed by a NUL
#   extern const unsigned <symbol>Size;    the byte count, without the NUL
#
# The same file, run with "cmake -P", writes that source.

if(CMAKE_SCRIPT_MODE_FILE)
    file(READ "${INPUT}" hex HEX)
    string(LENGTH "${hex}" digits)
    math(EXPR size "${digits} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
    # Sixteen bytes a line (the regular expressions have no counted repeats).
    string(REPEAT "'[^']*'," 16 line)
    string(REGEX REPLACE "(${line})" "\\1\n    " bytes "${bytes}")
    get_filename_component(name "${INPUT}" NAME)
    file(WRITE "${OUTPUT}.tmp"
        "// Made at build time from ${name}; edit that file instead.\n"
        "namespace QL50 {\n"
        "extern const char ${SYMBOL}[];\n"
        "extern const unsigned ${SYMBOL}Size;\n"
        "const char ${SYMBOL}[] = {\n    ${bytes}'\\0'};\n"
        "const unsigned ${SYMBOL}Size = ${size}u;\n"
        "} // namespace QL50\n")
    file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
    return()
endif()

set(QL_EMBED_TEXT_SCRIPT ${CMAKE_CURRENT_LIST_FILE} CACHE INTERNAL "")

function(ql_embed_text target file symbol)
    get_filename_component(name ${file} NAME)
    set(out ${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp)
    add_custom_command(
        OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -DINPUT=${file} -DOUTPUT=${out} -DSYMBOL=${symbol} -P ${QL_EMBED_TEXT_SCRIPT}
        DEPENDS ${file} ${QL_EMBED_TEXT_SCRIPT}
        COMMENT "Embedding ${name}"
        VERBATIM)
    target_sources(${target} PRIVATE ${out})
endfunction()
