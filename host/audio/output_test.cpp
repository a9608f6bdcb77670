/*
 * Opens the SDL audio output with drivers chosen through the environment, once playing without a
 * sound card and once failing on purpose. Both tests set SDL_AUDIODRIVER before Open, since SDL
 * picks its driver when the audio subsystem starts.
 */
#include "host/audio/output.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace host::audio {
namespace {

TEST(OutputTest, TheDummyDriverPlaysBuffersInRealTime)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    Error error;
    std::unique_ptr<Output> output = Output::Open(&error);
    ASSERT_TRUE(output) << error.text;
    auto buffer = output->CreateBuffer({2, kOutputRate}, 65536, &error);
    ASSERT_TRUE(buffer) << error.text;
    ASSERT_TRUE(buffer->Play(&error));

    uint32_t play = 0;
    uint32_t write = 0;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The device thread pulls in its own time, so the cursor is polled, for about five seconds at
    // most. A first pull of 1024 stereo frames moves it to byte 4096.
    while (write == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        buffer->GetCurrentPosition(&play, &write, nullptr);
    }
    EXPECT_GT(write, 0u);
    buffer.reset();
    output.reset();
}

TEST(OutputTest, AnUnknownDriverGivesNoOutputAndSaysWhy)
{
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    Error error;
    EXPECT_FALSE(Output::Open(&error));
    EXPECT_EQ(error.code, kErrorNoDriver);
    EXPECT_NE(error.text.find("no audio driver"), std::string::npos) << error.text;
    unsetenv("SDL_AUDIODRIVER");
}

} // namespace
} // namespace host::audio
