#include "probes/entity_address.h"

#include <cstring>

#include "platform/platform.h"
#include "probes/code_patterns.h"

namespace {

// The routine's first instructions are the resolver pattern's bytes. They span two pages at
// most, so their first and last bytes tell about every page they lie in.
bool IsCallable(const void* resolver) {
    const std::size_t length = std::strlen(ResolverPattern.mask);
    const auto* first = static_cast<const std::uint8_t*>(resolver);
    return Platform::IsExecutable(first) && Platform::IsExecutable(first + (length - 1));
}

} // namespace

EntityLookup ResolveEntityAddress(const void* resolver, std::int32_t handle) {
    if (resolver == nullptr) {
        return {nullptr, EntityStep::ResolverMissing};
    }
    if (!IsCallable(resolver)) {
        return {nullptr, EntityStep::ResolverNotCode};
    }
    const void* entity = Platform::CallEntityAddressResolver(resolver, handle);
    return {entity, entity != nullptr ? EntityStep::Found : EntityStep::NoEntityObject};
}
