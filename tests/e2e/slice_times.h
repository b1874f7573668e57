// The demo's timing report: how long the script's slices took in real time, the two that
// searched the host image apart from the ordinary ones. Figures to look at, not a check.
#pragma once

// Prints the wall time of the slice that served the first rappel request (the resolver and the
// permission field searched), of the first set-up of a pilot on an armed helicopter (the weapon
// block and the weapon-info table searched), and the mean of all the others.
void ReportSliceTimes();
