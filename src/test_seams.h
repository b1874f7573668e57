// Seams for the tests alone: the plugin itself never calls anything declared here. Each routine
// puts one subsystem's module records back to the state they have when the module has just
// been loaded, so that a test starts from a fresh plugin without knowing which records a
// subsystem keeps or in what order their fields lie.
#pragma once

// config: KeyBindings all 0, the log stream closed (what the module's unload does, so that the
// next start opens it afresh), no settings file known, so that no tick looks at one.
void ResetConfigState();

// scanner: its prefetch measurements all 0 (nothing measured yet).
void ResetScannerState();

// probes: ProbeCache all 0 (nothing searched yet), WeaponInfoRegistry empty with its storage
// released; and the scanner they search with, as ResetScannerState, so that a probe test starts
// from a fresh plugin without knowing what the scanner keeps.
void ResetProbeState();

// crew: ActiveHeli and MessageState all 0 (no helicopter, no pilot, no weapons, no notification,
// no prompt shown yet).
void ResetCrewState();
