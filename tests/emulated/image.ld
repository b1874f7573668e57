/* The image as the BIOS and boot.S load it: the boot sector at 0x7C00, the rest of what is
   loaded right behind it, below 640 KiB; the uninitialized data and the stack from 2 MiB on,
   outside the image. */
ENTRY(BootEntry)
SECTIONS {
    . = 0x7C00;
    .boot : { *(.boot) }
    .text : { *(.text .text.*) }
    .rodata : ALIGN(16) { *(.rodata .rodata.*) }
    .data : ALIGN(16) { *(.data .data.*) }
    /* The constructors boot.S runs (the compiler's runtime has one that reads cpuid). */
    .init_array : ALIGN(8) { __init_array_start = .; *(.init_array*) __init_array_end = .; }
    LoadEnd = .;
    PayloadSectors = (LoadEnd - 0x7E00 + 511) / 512;
    ASSERT(LoadEnd <= 0x9F000, "the image is too large to load below 640 KiB")
    . = 0x200000;
    .bss (NOLOAD) : { __bss_start = .; *(.bss .bss.*) *(COMMON) __bss_end = .; }
    . = ALIGN(4096) + 0x100000;
    StackTop = .;
    ASSERT(StackTop <= 0x1000000, "the data runs into the guarded pages")
    /DISCARD/ : { *(.note.*) *(.comment) *(.eh_frame*) *(.fini_array*) }
}
