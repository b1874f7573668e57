# The one place where the project's warning flags live. Every target of ours links
# helicrew_warnings; under CI (the CI environment variable set) warnings are errors.
add_library(helicrew_warnings INTERFACE)
target_compile_options(helicrew_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-align -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Wundef>)
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "" AND NOT "$ENV{CI}" STREQUAL "false")
    target_compile_options(helicrew_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
