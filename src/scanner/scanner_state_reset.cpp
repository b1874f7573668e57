#include "scanner/prefetch_measure.h"
#include "test_seams.h"

void ResetScannerState() {
    PrefetchMeasurements = PrefetchMeasureRecord{};
}
