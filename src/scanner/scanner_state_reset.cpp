#include "scanner/loop_measure.h"
#include "test_seams.h"

void ResetScannerState() {
    LoopMeasurements = LoopMeasureRecord{};
}

void TryScannerWidestPathOnly(bool only) {
    LoopMeasurements.widestPathOnly = only;
}
