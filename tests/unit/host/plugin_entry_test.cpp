// The DLL entry point and the script entry: registration, and the start-up before the loop.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/platform.h"
#include "plugin/dll_main.h"
#include "plugin/script_main.h"
#include "sim_host.h"
#include "sim_platform.h"
#include "test_seams.h"
#include "world.h"

namespace {

// Drives the plugin from DLL load through script start to unload, against simulated host and
// platform layers that record what was asked of them. DllMain comes first, since attach registers
// ScriptMain with the module handle; SimRunScript then runs the script for a number of frames, and
// the tests read the counters and trace afterwards. That recorded state is shared between tests,
// so the fixture resets it before each one.
class PluginEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        WorldReset();
        SimHostReset();
        SimPlatform::Reset();
    }
    void TearDown() override { ResetConfigState(); }

    // Only the address matters: it is a distinct non-null handle that the tests compare by
    // identity.
    int moduleStandIn = 0;
    void* const module = &moduleStandIn;
};

TEST_F(PluginEntry, EachReasonDoesItsOneThingAndReportsSuccess) {
    struct Case {
        std::uint32_t reason;
        int registers;
        int unregisters;
    } const cases[] = {
        {ProcessAttach, 1, 0},
        {ProcessDetach, 0, 1},
        {2, 0, 0}, // thread attach
        {3, 0, 0}, // thread detach
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // SetUp runs once per test, not per case, so without these resets the attach registration
        // would still be counted in the detach case.
        SimHostReset();
        SimPlatform::Reset();
        // Windows heeds this result for process attach, where zero makes the load fail.
        EXPECT_EQ(DllMain(module, c.reason, nullptr), 1);
        EXPECT_EQ(SimHost.registerCount, c.registers);
        EXPECT_EQ(SimHost.unregisterCount, c.unregisters);
        EXPECT_TRUE(SimHost.trace.empty()) << "the DLL entry runs no host command and never waits";
        EXPECT_EQ(SimPlatform::LastModuleAsked(), nullptr) << "the DLL entry touches no file";
    }
}

TEST_F(PluginEntry, AttachRegistersTheScriptEntryWithTheModuleItWasGiven) {
    DllMain(module, ProcessAttach, nullptr);
    EXPECT_EQ(SimHost.registeredModule, module);
    EXPECT_EQ(SimHost.registeredEntry, &ScriptMain);
    DllMain(module, ProcessDetach, nullptr);
    EXPECT_EQ(SimHost.unregisteredModule, module);
}

TEST_F(PluginEntry, LoadThenUnloadWithoutAStartDoesNothingElse) {
    DllMain(module, ProcessAttach, nullptr);
    DllMain(module, ProcessDetach, nullptr);
    EXPECT_EQ(SimHost.registerCount, 1);
    EXPECT_EQ(SimHost.unregisterCount, 1);
    EXPECT_TRUE(SimHost.trace.empty());
    EXPECT_EQ(SimPlatform::LastModuleAsked(), nullptr);
}

TEST_F(PluginEntry, ScriptReadsSettingsOnceThenTicksEveryFrame) {
    DllMain(module, ProcessAttach, nullptr);
    SimRunScript(3);
    EXPECT_TRUE(SimHost.protocolErrors.empty());
    EXPECT_EQ(SimPlatform::LastModuleAsked(), module)
        << "the settings are found through the plugin's own module";

    // Every pass of the loop: the tick's two queries, then scriptWait(0) hands over one frame.
    const std::vector<std::string> names = TraceNames();
    // Three passes of three entries are indexed below, up to names[8], so a shorter trace has to
    // end the test here.
    ASSERT_GE(names.size(), 9u);
    for (std::size_t pass = 0; pass < 3; ++pass) {
        EXPECT_EQ(names[pass * 3 + 0], "PLAYER_PED_ID");
        EXPECT_EQ(names[pass * 3 + 1], "GET_VEHICLE_PED_IS_IN");
        EXPECT_EQ(names[pass * 3 + 2], "scriptWait(0)");
        // Total simulated time over frames run gives the length of one frame. The third pass (pass
        // = 2) starts at trace[6], which must lie exactly two frame lengths after trace[0].
        EXPECT_EQ(SimHost.trace[pass * 3].timeMs,
                  SimHost.trace[0].timeMs + pass * (WorldTimeMs() / WorldFrame()))
            << "one tick per frame";
    }
}

// Natively only: under Wine the plugin's own guard is linked, whose state the end-to-end
// scenarios show (guarded reads survive, and faults after the unload reach the host's handlers).
#ifndef _WIN32
TEST_F(PluginEntry, TheScriptInstallsTheFaultGuardAndTheUnloadRemovesIt) {
    // Starts with the guard removed, whatever ran before, so the check after the attach speaks of
    // DllMain alone.
    Platform::RemoveFaultGuard();
    DllMain(module, ProcessAttach, nullptr);
    EXPECT_FALSE(SimPlatform::IsFaultGuardInstalled()) << "not while loading";
    SimRunScript(1);
    EXPECT_TRUE(SimPlatform::IsFaultGuardInstalled()) << "before the first tick reads host memory";
    DllMain(module, ProcessDetach, nullptr);
    EXPECT_FALSE(SimPlatform::IsFaultGuardInstalled()) << "gone with the module's code";
}
#endif

} // namespace
