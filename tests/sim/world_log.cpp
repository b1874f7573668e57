// The world's event log, one line per thing that happened, and the names it gives entities,
// models, weapons, seats and points.
#include <cinttypes>
#include <cstdio>
#include <string>

#include "world.h"
#include "world_internal.h"

namespace SimWorld {

std::string ModelName(std::uint32_t hash) {
    const auto found = World.models.find(hash);
    if (found != World.models.end()) {
        return found->second.name;
    }
    // The prefix and eight hex digits take 16 characters and the terminator, so 24 bytes suffice.
    // Hash 0x1A2B reads "model 0x00001A2B".
    char text[24];
    std::snprintf(text, sizeof text, "model 0x%08" PRIX32, hash);
    return text;
}

// Searches the weapon infos one by one, because they are kept as a list and not by hash; an
// unknown hash is written in hex.
std::string WeaponName(std::uint32_t hash) {
    for (const SimWeaponInfo& info : World.weaponInfos) {
        if (info.hash == hash) {
            return info.name;
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "weapon 0x%08" PRIX32, hash);
    return text;
}

// One decimal keeps log lines short: (1.26, -3, 0) becomes "(1.3, -3.0, 0.0)". snprintf cuts off
// text that would not fit.
std::string FormatVector(SimVector v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

std::string SeatName(std::int32_t seat) {
    return seat == WorldDriverSeat ? "the driver's seat" : "seat " + std::to_string(seat);
}

} // namespace SimWorld

// The entry takes the world's simulated time, so equal runs give equal logs.
void WorldLog(const std::string& text) {
    World.log.push_back(SimLogEntry{World.timeMs, text});
}

std::string WorldLogText() {
    std::string text;
    for (const SimLogEntry& entry : World.log) {
        char time[32];
        // Milliseconds become seconds in a column six characters wide: 1500 is printed as "  1.50
        // s".
        std::snprintf(time, sizeof time, "%6.2f s  ", static_cast<double>(entry.timeMs) / 1000.0);
        text += time + entry.text + "\n";
    }
    return text;
}

// The name is looked up at the moment of the call, so take it before an entity is deleted. Handle
// 0 gives "nobody", and an unknown handle 12 gives "entity 12 (gone)".
std::string WorldEntityName(std::int32_t handle) {
    if (const SimPed* ped = WorldFindPed(handle)) {
        return ped->label + " " + std::to_string(handle);
    }
    if (const SimVehicle* vehicle = WorldFindVehicle(handle)) {
        return vehicle->label + " " + std::to_string(handle);
    }
    return handle == 0 ? "nobody" : "entity " + std::to_string(handle) + " (gone)";
}
