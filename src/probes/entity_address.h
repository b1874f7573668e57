// The one door to the host routine that turns a script handle into the address of the entity's
// object: the readers of host memory reach entity objects only through it.
#pragma once

#include <cstdint>

// Where a lookup stopped, in the order its steps are taken; Found when it has the object.
enum class EntityStep {
    Found,
    ResolverMissing, // the resolver's pattern was not found
    ResolverNotCode, // the bytes found for it are not all in committed, executable memory
    NoEntityObject,  // the routine answered null for the handle
};

struct EntityLookup {
    const void* entity; // null unless Found
    EntityStep step;
};

// Calls the resolver routine (as the probe cache answered it: null when not found) for the
// handle and answers the object's address, or where that failed. A routine whose bytes are not
// all code that may run (a match in the data of another host build, which would fault when
// called) is never called. Asks the platform afresh at every call, since the host may change
// its protections while it runs.
EntityLookup ResolveEntityAddress(const void* resolver, std::int32_t handle);
