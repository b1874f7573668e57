# Fails when the plugin's own code (its static libraries, natively built) could throw or ask
# the heap for memory by itself: a C++ exception that leaves the plugin ends the game, and a
# thread-safe guard of a function-local static allocates when first passed. Memory comes only
# from the platform's Allocate, which gives null instead of throwing.
#   cmake -DNM=<nm> -DLIBRARIES=<a;b;...> -P plugin_code_check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/nm_symbols.cmake)
set(forbidden "operator new|(^| )(malloc|calloc|realloc|strdup)$|__cxa_throw|__cxa_rethrow|__cxa_allocate_exception|__cxa_guard_acquire|std::__throw_")
set(found "")
foreach(library IN LISTS LIBRARIES)
    nm_symbols(${NM} ${library} --undefined-only lines)
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^ *U +" "" symbol "${line}")
        if(symbol MATCHES "${forbidden}")
            get_filename_component(name ${library} NAME)
            list(APPEND found "${name}: ${symbol}")
        endif()
    endforeach()
endforeach()
if(found)
    list(REMOVE_DUPLICATES found)
    string(REPLACE ";" "\n  " text "${found}")
    message(FATAL_ERROR "the plugin's code can throw or allocate by itself:\n  ${text}")
endif()
list(LENGTH LIBRARIES count)
message(STATUS "${count} libraries of the plugin: no throw, no allocation of their own")
