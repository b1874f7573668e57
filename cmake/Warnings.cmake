# The one place where the project's warning flags live. Every target of ours links
# helicrew_warnings: the native, sanitizer and Windows builds (gcc, mingw-w64) and the fuzz build
# (clang) warn about the same things, each with its own compiler's name for the check.
#
# Every preset turns HELICREW_WARNINGS_AS_ERRORS on, so that a build on a developer's machine
# stops at exactly the warnings that stop CI.
option(HELICREW_WARNINGS_AS_ERRORS "Make the project's warnings errors" OFF)

add_library(helicrew_warnings INTERFACE)
target_compile_options(helicrew_warnings INTERFACE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-align -Wnon-virtual-dtor -Wold-style-cast -Woverloaded-virtual -Wnull-dereference
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Wundef>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # gcc's -Wmissing-declarations (a routine of no header that is not static) is clang's
    # -Wmissing-prototypes; gcc's -Wshadow also covers a constructor's parameter that hides a member and
    # a lambda's variable that hides one of the enclosing routine, which clang counts apart.
    target_compile_options(helicrew_warnings INTERFACE
        $<$<COMPILE_LANGUAGE:CXX>:-Wmissing-prototypes -Wshadow-field-in-constructor -Wshadow-uncaptured-local>)
endif()
if(HELICREW_WARNINGS_AS_ERRORS)
    target_compile_options(helicrew_warnings INTERFACE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
endif()
