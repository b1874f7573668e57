// The one door to the host routine that turns a script handle into the address of the entity's
// object: the readers of host memory reach entity objects only through it.
#pragma once

#include <cstdint>

// Calls the resolver routine for the handle and answers the object's address, or null: when
// the routine is null, when the bytes found for it are not all in committed, executable
// memory (a match in the data of another host build, which would fault when called), or
// when the routine itself answers null. Asks the platform afresh at every call, since the
// host may change its protections while it runs.
const void* ResolveEntityAddress(const void* resolver, std::int32_t handle);
