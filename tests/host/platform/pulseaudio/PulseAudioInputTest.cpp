/*
 * Runs the PulseAudio input against a server started for each test, covering a normal recording, a
 * start with nothing to record from, and a source lost midway. Sound arrives through one callback
 * and a loss through the other, and the tests count both while they wait. Together they pin down
 * that isRunning() is true only between a successful start and a stop or failure.
 */
#include "platform/pulseaudio/PulseAudioInput.h"

#include "support/Await.h"
#include "support/CaseName.h"
#include "support/PulseAudioServer.h"

#include <gtest/gtest.h>

#include <atomic>

namespace quillory::host {
namespace {

using namespace Qt::StringLiterals;
using test::PulseAudioServer;

TEST(PulseAudioInputTest, TheDefaultSourceDeliversBuffersUntilStopped) {
    PulseAudioServer server;
    ASSERT_TRUE(server.isRunning());
    PulseAudioInput input;
    EXPECT_TRUE(input.hasInputDevice());
    // Atomic and shared, because the callbacks may run on another thread while the test reads the
    // totals, and each callback keeps its own counter alive.
    auto samples = std::make_shared<std::atomic<qint64>>(0);
    auto failures = std::make_shared<std::atomic<int>>(0);
    input.start([samples](std::span<const qint16> buffer) { *samples += qint64(buffer.size()); },
                [failures] { ++*failures; });
    EXPECT_TRUE(input.isRunning());
    ASSERT_TRUE(test::waitUntil([&] { return *samples >= AudioInput::sampleRate / 2; }));
    input.stop();
    EXPECT_FALSE(input.isRunning());
    // A stop that was asked for must not count as a failure.
    EXPECT_EQ(*failures, 0);
}

struct MissingInput {
    std::string name;
    bool serverRunning;
};

class PulseAudioInputMissingTest : public ::testing::TestWithParam<MissingInput> {};

TEST_P(PulseAudioInputMissingTest, CannotStartAndReportsNoDevice) {
    PulseAudioServer server(PulseAudioServer::Devices::None);
    ASSERT_TRUE(server.isRunning());
    // Both rows start a server without devices, and NoServer then kills it, so the input faces a
    // connection that cannot be made.
    if (!GetParam().serverRunning) server.kill();
    PulseAudioInput input;
    EXPECT_FALSE(input.hasInputDevice());
    EXPECT_ANY_THROW(input.start([](std::span<const qint16>) {}, [] {}));
    EXPECT_FALSE(input.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Rows, PulseAudioInputMissingTest,
                         ::testing::Values(MissingInput{"ServerWithoutDevices", true},
                                           MissingInput{"NoServer", false}),
                         test::CaseName());

struct Vanishing {
    std::string name;
    bool killServer;  // else the device is unplugged
};

class PulseAudioInputVanishingTest : public ::testing::TestWithParam<Vanishing> {};

TEST_P(PulseAudioInputVanishingTest, AnInputThatGoesAwayReportsAFailure) {
    PulseAudioServer server;
    ASSERT_TRUE(server.isRunning());
    PulseAudioInput input;
    auto samples = std::make_shared<std::atomic<qint64>>(0);
    auto failures = std::make_shared<std::atomic<int>>(0);
    input.start([samples](std::span<const qint16> buffer) { *samples += qint64(buffer.size()); },
                [failures] { ++*failures; });
    // Waits for real sound first, so the failure below comes from losing a running stream and not
    // from a start that never worked.
    ASSERT_TRUE(test::waitUntil([&] { return *samples > 0; }));
    if (GetParam().killServer) {
        server.kill();
    } else {
        ASSERT_TRUE(server.removeNullSink());
    }
    ASSERT_TRUE(test::waitUntil([&] { return *failures > 0; }));
    // One loss is reported once, and the input counts as stopped although nobody called stop().
    EXPECT_EQ(*failures, 1);
    EXPECT_FALSE(input.isRunning());
}

INSTANTIATE_TEST_SUITE_P(Rows, PulseAudioInputVanishingTest,
                         ::testing::Values(Vanishing{"DeviceUnplugged", false}, Vanishing{"ServerGone", true}),
                         test::CaseName());

}  // namespace
}  // namespace quillory::host
