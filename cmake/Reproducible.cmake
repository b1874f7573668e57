# The one place where the Windows build is made reproducible: the same commit gives the same
# HeliCrew.asi, byte for byte, in any folder, at any time, on any machine, so that a player can
# check a download against the source.
# - Build paths: every object's file names are mapped to ones relative to the source and build
#   folders (the build folder is listed last, so it wins when it lies inside the source folder).
# - Time: the linker writes no time stamp into the image's header or its export directory.
# Set for every target of the Windows build, so that no object linked into the DLL can miss them.
# The input order is fixed by listing every source file by name (no globbing); the script hook's
# import library is kept free of the build path where it is made (src/host).
if(WIN32)
    add_compile_options(
        $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_SOURCE_DIR}=.>
        $<$<COMPILE_LANGUAGE:C,CXX,ASM>:-ffile-prefix-map=${PROJECT_BINARY_DIR}=build>)
    add_link_options(LINKER:--no-insert-timestamp)
endif()
