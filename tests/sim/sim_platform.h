// The platform seam as the tests drive it: a module path, a host image range, a memory map
// of declared regions and a tick count, all set by the test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace SimPlatform {

// Back to the defaults: no module path, empty image, no regions, tick 0.
void Reset();

// What ModuleFileName answers for any module, as UTF-8 (empty: the platform gives no path).
// Files open, and are looked at, by their UTF-8 paths, in the real file system.
void SetModulePath(const std::string& path);
// The module handle of the last ModuleFileName call, to check which module was asked.
void* LastModuleAsked();

void SetHostImage(const void* base, std::uint32_t size);

// Declares memory the probes may touch. Later declarations take precedence where they
// overlap. Memory that was never declared reads as unreadable (and the query says so).
void AddRegion(const void* base, std::size_t size, bool readable, bool writable);
void ClearRegions();
// Declares host code: readable, not writable, and executable, which no other declared memory
// is. Like AddRegion, a later declaration over it takes precedence.
void AddCodeRegion(const void* base, std::size_t size);
// How many QueryMemory calls the plugin made since the last Reset.
std::size_t QueryCount();
// How many HostModuleRange calls since the last Reset: one per pass of the scanner.
std::size_t ModuleRangeCount();

// Natively: whether the plugin's fault guard is installed (sim_fault_guard.cpp), a SIGSEGV
// handler that turns a fault inside a guarded read into a failed read. (The Windows builds of
// the tests link the plugin's own guard, which keeps its state to itself.)
bool IsFaultGuardInstalled();
// Natively: called with the address of every fault the guard turns into a failed read, before
// the read fails (null: none). A fuzz target uses it to tell a fault the map could not foresee
// (a page changed behind its back) from an access the checks should have refused.
void SetGuardedFaultWatch(void (*watch)(std::uintptr_t address));

// How many files the plugin opened for reading, and how many it looked at (LookAtFile),
// since the last Reset.
std::size_t ReadOpenCount();
std::size_t FileLookCount();

void SetTickCount(std::uint64_t milliseconds);
void AdvanceTickCount(std::uint64_t milliseconds);

} // namespace SimPlatform
