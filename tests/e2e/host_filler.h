// The filler that host_filler.S links before the stand-in host image.
#pragma once

#include <cstdint>

inline constexpr std::uint64_t HostFillerBytes = 32u * 1024u * 1024u;

extern "C" {
extern const std::uint8_t HostFillerBegin[];
extern const std::uint8_t HostFillerEnd[];
// A page in the middle of the filler, page-aligned.
extern const std::uint8_t HostFillerNoAccessPage[];
}

// Makes HostFillerNoAccessPage unreadable (PAGE_NOACCESS), as a host image may hold pages that
// a reader must not touch. Answers whether the platform agreed.
bool ProtectFillerPage();
