// What the processor lets the scanner's wide loops run, asked of cpuid by the compiler's runtime
// together with whether the system saves the wide vector registers (the upper halves for AVX2;
// for AVX-512 the mask registers and all 512 bits too), without which their instructions fault.
// The scanner picks its path by these (scan_path.cpp), and the build asks the same question to
// tell whether the AVX-512 loops' checks need an emulated processor (tests/emulated).
#pragma once

// AVX-512 with byte instructions and byte permutes (F, BW and VBMI): the AVX-512 path.
inline bool ProcessorRunsAvx512Loops() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") != 0 && __builtin_cpu_supports("avx512bw") != 0 &&
           __builtin_cpu_supports("avx512vbmi") != 0;
}

// AVX2: the AVX2 path.
inline bool ProcessorRunsAvx2Loops() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}
