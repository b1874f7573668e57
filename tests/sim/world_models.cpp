// Models: the catalogue of vehicle and ped models, loading on request after a number of frames,
// and the host's hash of names, by which models and weapons are known.
#include <algorithm>
#include <cctype>
#include <string>

#include "world.h"
#include "world_command_words.h"
#include "world_internal.h"

namespace {

struct ModelSeed {
    const char* name;
    bool isHeli;
    std::int32_t passengerSeats;
    // 0 means loaded from the start; a positive number is the frames between the first request and
    // loading.
    int loadFrames;
};

constexpr ModelSeed ModelSeeds[] = {
    {"sim_heli_transport", true, 5, 0}, {"sim_heli_gunship", true, 3, 0}, {"sim_heli_scout", true, 1, 0},
    {"sim_van", false, 3, 0},           {"sim_ped_player", false, 0, 0},  {"sim_ped_crew", false, 0, 0},
    {"s_m_y_pilot_01", false, 0, 3},
};

} // namespace

namespace SimWorld {

// Assigning through the map's index replaces an existing entry, so calling this again puts each
// listed model back to its start, with its request state and counters renewed. Only the model with
// 3 load frames starts out unloaded.
void BuildModels() {
    for (const ModelSeed& seed : ModelSeeds) {
        SimModel model;
        model.name = seed.name;
        model.isHeli = seed.isHeli;
        model.passengerSeats = seed.passengerSeats;
        model.loadFrames = seed.loadFrames;
        model.loaded = seed.loadFrames == 0;
        World.models[WorldHash(seed.name)] = model;
    }
}

bool IsHeliModel(std::uint32_t model) {
    const auto found = World.models.find(model);
    return found != World.models.end() && found->second.isHeli;
}

void LoadRequestedModels() {
    for (auto& [hash, model] : World.models) {
        // A negative loadFrames fails the test for more than 0, so such a model stays unloaded
        // however often it is requested. One requested in frame 10 with 3 load frames loads once
        // the frame counter reaches 13.
        if (model.requested && !model.loaded && model.loadFrames > 0 && World.frame >= model.loadsAtFrame) {
            model.loaded = true;
            WorldLog("model " + model.name + " has loaded");
        }
    }
}

void IsThisModelAHeli(Args args, Result result) {
    ReturnBool(result, IsHeliModel(Unsigned(args, 0)));
}

void GetHashKey(Args args, Result result) {
    ReturnUnsigned(result, WorldHash(Text(args, 0)));
}

void RequestModel(Args args, Result) {
    const auto found = World.models.find(Unsigned(args, 0));
    if (found == World.models.end()) {
        WorldLog("requests " + ModelName(Unsigned(args, 0)) + ", which never loads");
        return;
    }
    SimModel& model = found->second;
    // Each request is counted, also for a model that is loaded or on its way, so a test can
    // compare requests with releases.
    ++model.requestCount;
    // Only the first request sets the load frame. A script that asks again in each frame while it
    // waits would otherwise keep pushing the loading back.
    if (!model.loaded && !model.requested) {
        model.requested = true;
        model.loadsAtFrame = World.frame + static_cast<std::uint64_t>(std::max(model.loadFrames, 0));
        WorldLog("requests model " + model.name);
    }
}

void HasModelLoaded(Args args, Result result) {
    const auto found = World.models.find(Unsigned(args, 0));
    ReturnBool(result, found != World.models.end() && found->second.loaded);
}

// A release is only counted and logged. The model stays loaded, so a ped can still be created from
// it afterwards.
void SetModelAsNoLongerNeeded(Args args, Result) {
    const auto found = World.models.find(Unsigned(args, 0));
    if (found != World.models.end()) {
        ++found->second.releaseCount;
        WorldLog("releases model " + found->second.name);
    }
}

} // namespace SimWorld

// The one-at-a-time hash over the lower-cased text, so "Sim_Van" and "sim_van" give the same
// value. The sums are meant to wrap at 32 bits, and an empty text gives 0. text must not be null.
std::uint32_t WorldHash(const char* text) {
    std::uint32_t hash = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        // tolower is undefined for negative values, which a plain char can hold, hence the cast to
        // unsigned char first.
        hash += static_cast<std::uint8_t>(std::tolower(static_cast<unsigned char>(*c)));
        hash += hash << 10;
        hash ^= hash >> 6;
    }
    hash += hash << 3;
    hash ^= hash >> 11;
    hash += hash << 15;
    return hash;
}

// Lets a test choose how a model loads: 0 makes it loaded at once, 3 loads it three frames after
// the next request, and a negative number keeps it from loading.
void WorldSetModelLoading(const char* modelName, int loadFrames) {
    SimModel* model = WorldFindModel(modelName);
    if (model == nullptr) {
        World.errors.push_back(std::string("WorldSetModelLoading: unknown model ") + modelName);
        return;
    }
    model->loadFrames = loadFrames;
    model->loaded = loadFrames == 0;
    // Forgetting the earlier request makes the next one count its frames anew; the old
    // loadsAtFrame does no harm, as it is read only while requested is set.
    model->requested = false;
}

// Looks up by hash, so upper and lower case do not matter. The result points into World.models and
// can be changed through it.
SimModel* WorldFindModel(const char* modelName) {
    const auto found = World.models.find(WorldHash(modelName));
    return found != World.models.end() ? &found->second : nullptr;
}
