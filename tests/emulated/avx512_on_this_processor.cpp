// Prints where the scanner's AVX-512 loops are checked on this machine, by the scanner's own
// question: "native" where its processor runs them, so that the scanner's native tests do;
// "emulated" where it cannot, so that the checks of this folder run them on an emulated
// processor. The build (tests/CMakeLists.txt) and ./run, which installs Bochs only for the
// second, both ask it.
#include <cstdio>

#include "scanner/processor_features.h"

int main() {
    std::puts(ProcessorRunsAvx512Loops() ? "native" : "emulated");
    return 0;
}
