# The symbols that nm lists for a library or object, demangled, one per element of `out`; fails
# the script when nm fails. Included by the checks that read the plugin's own code.
#   nm_symbols(<nm> <file> <what nm lists, e.g. --undefined-only> <out>)
function(nm_symbols nm file listing out)
    execute_process(COMMAND ${nm} ${listing} --demangle ${file} OUTPUT_VARIABLE symbols RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${nm} failed on ${file}")
    endif()
    string(REPLACE "\n" ";" lines "${symbols}")
    set(${out} "${lines}" PARENT_SCOPE)
endfunction()
