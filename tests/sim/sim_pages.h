// Real pages of memory whose protection a test changes behind the memory map's back: what the
// simulated platform answers (declared regions) stays as it was, while the pages themselves
// fault like pages another host thread has just made unreadable, or freed.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t SimPageSize = 4096;

enum class SimPageAccess { None, Read, ReadWrite };

// `count` fresh pages, zeroed, readable and writable, page-aligned; null when the system refuses.
std::uint8_t* SimAllocatePages(std::size_t count);
void SimFreePages(std::uint8_t* pages, std::size_t count);
// Sets the access of `count` pages from `page` (page-aligned). Answers whether the system agreed.
bool SimProtectPages(std::uint8_t* page, std::size_t count, SimPageAccess access);
