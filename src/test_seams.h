// Seams for the tests and the benchmark alone: the plugin itself never calls anything declared
// here. Each Reset routine puts one subsystem's module records back to the state they have when
// the module has just been loaded, so that a test starts from a fresh plugin without knowing
// which records a subsystem keeps or in what order their fields lie.
#pragma once

// config: KeyBindings all 0, the log stream closed (what the module's unload does, so that the
// next start opens it afresh), no settings file known, so that no tick looks at one.
void ResetConfigState();

// scanner: its loop measurements all 0 (nothing measured yet), trying every path worth trying.
void ResetScannerState();
// scanner: whether its measurements try the widest path's prefetches alone, not the narrower
// path beside it, for the benchmark to measure what trying that path costs and wins; until the
// next ResetScannerState.
void TryScannerWidestPathOnly(bool only);

// probes: ProbeCache all 0 (nothing searched yet), WeaponInfoRegistry empty with its storage
// released; and the scanner they search with, as ResetScannerState, so that a probe test starts
// from a fresh plugin without knowing what the scanner keeps.
void ResetProbeState();

// crew: ActiveHeli and MessageState all 0 (no helicopter, no pilot, no weapons, no notification,
// no prompt shown yet).
void ResetCrewState();
