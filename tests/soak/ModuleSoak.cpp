// Randomized soak through the loaded module: hostile transports, sample rates, block sizes,
// automation and input, every output frame compared bit for bit with the engine's plain reading.
//
//   VelquorSoak [seconds] [seed]      runs until the time is up; prints "N passed, M failed"
#include "HostileScenario.h"
#include "ReferenceEngine.h"
#include "VelquorTestHost.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
using namespace velquor::testing;
using namespace velquor::testhost;

// left and right are allocated once at this length, so no block from the scenario may be longer.
constexpr int longestBlock = 524288;           // the frame driver's limit
constexpr float outputBound = 9.0f * 30.0f;    // nine taps at unit gain over inputs limited to 30
constexpr int blocksBetweenLatencyChecks = 64; // the host hears of latency through its message loop
constexpr int latencyTimeoutMilliseconds = 2000;
// These are indices passed to HostedPlugin::setParameter: the offset comes first and the crossfade
// second.
constexpr int offsetParameter = 0;
constexpr int crossfadeParameter = 1;

// Compares bit patterns, so -0.0f differs from 0.0f and NaN payloads must also match.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

/** Inside JUCE's VST3 client a position is always known; what the host leaves out reads as absent. */
Transport asSeenThroughTheClient (const Transport& transport)
{
    // A transport that has both a play head and a position reaches the reference unchanged.
    if (transport.hasPlayHead && transport.hasPosition)
        return transport;
    // Any other case becomes a position with bpm, numerator and ppq all empty, which the reference
    // treats as no position.
    return Transport{true, true, {}, {}, {}, false};
}

class Soak
{
  public:
    Soak (unsigned seed, double seconds) : scenario (seed, longestBlock), runSeconds (seconds) {}

    int run()
    {
        // A null result means the module did not load; the run then ends with exit code 1 before
        // any block is processed.
        auto plugin = PluginHost::shared().createPreparedPlugin (sampleRate, longestBlock);
        if (plugin == nullptr)
        {
            std::puts ("the module did not load");
            return 1;
        }
        auto& instance = plugin->instance();
        left.resize (longestBlock);
        right.resize (longestBlock);

        // A steady clock keeps the run length unaffected by changes to the wall clock.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double> (runSeconds);
        // The loop ends at the first failure, so the last FAILED line names the block that
        // diverged.
        while (failed == 0 && std::chrono::steady_clock::now() < deadline)
        {
            const auto block = scenario.nextBlock();
            // The instance is released and prepared again at the new rate before the block runs.
            // The reference picks up the rate through the sampleRate member.
            if (block.sampleRateChanged)
            {
                sampleRate = block.sampleRate;
                instance.releaseResources();
                instance.prepareToPlay (sampleRate, longestBlock);
            }
            playHead.transport = block.transport;
            // A transport without a play head gives the instance nullptr; asSeenThroughTheClient
            // models what the reference should then expect.
            instance.setPlayHead (block.transport.hasPlayHead ? &playHead : nullptr);
            plugin->setParameter (offsetParameter, block.offset);
            plugin->setParameter (crossfadeParameter, block.crossfade);

            check (processAndCompare (instance, block), "block");
            // Latency reaches the host only through its message loop, so it is checked every 64
            // blocks, with a wait of up to 2000 ms, instead of after every block.
            if (++blockCount % blocksBetweenLatencyChecks == 0)
                check (latencyMismatch (*plugin), "latency");
        }
        // A final check after the loop makes sure the last latency change was also passed on.
        check (latencyMismatch (*plugin), "latency");
        // Detached so the instance holds no pointer to the member play head once the block loop is
        // over.
        instance.setPlayHead (nullptr);

        std::printf ("%ld blocks, %lld frames, sample rate changes %d\n", blockCount, frameCount,
                     rateChanges);
        std::printf ("%ld passed, %ld failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }

  private:
    std::string processAndCompare (juce::AudioPluginInstance& instance, const ScenarioBlock& block)
    {
        const int numFrames = block.numFrames;
        // New input goes straight into left and right, and the expected copies are taken before
        // the plugin overwrites them in place.
        scenario.fillInput (left.data(), numFrames);
        scenario.fillInput (right.data(), numFrames);
        // Only numFrames samples are copied, because left and right stay longestBlock long.
        expectedLeft.assign (left.begin(), left.begin() + numFrames);
        expectedRight.assign (right.begin(), right.begin() + numFrames);
        reference.processBlock (expectedLeft.data(), expectedRight.data(), numFrames,
                                asSeenThroughTheClient (block.transport), sampleRate, block.offset,
                                block.crossfade);

        float* channels[] = {left.data(), right.data()};
        juce::AudioBuffer<float> buffer (channels, 2, numFrames);
        juce::MidiBuffer midi;
        instance.processBlock (buffer, midi);
        frameCount += numFrames;
        // Counts one rate change per block that has the flag set.
        rateChanges += block.sampleRateChanged ? 1 : 0;

        for (int frame = 0; frame < numFrames; ++frame)
        {
            const auto index = static_cast<std::size_t> (frame);
            const float outLeft = left[index];
            const float outRight = right[index];
            // Here the bound is checked before equality, so a non-finite frame is reported as such
            // even when the reference produced the same value.
            if (!(std::fabs (outLeft) <= outputBound && std::fabs (outRight) <= outputBound))
                return describe (frame, numFrames, "not finite or beyond the bound", outLeft, outRight);
            if (!sameBits (outLeft, expectedLeft[index]) || !sameBits (outRight, expectedRight[index]))
                return describe (frame, numFrames, "differs from the reference", outLeft, outRight);
        }
        return {};
    }

    std::string describe (int frame, int numFrames, const char* what, float outLeft, float outRight) const
    {
        const auto index = static_cast<std::size_t> (frame);
        return "frame " + std::to_string (frame) + " of " + std::to_string (numFrames) + " " + what + ": (" +
               std::to_string (outLeft) + ", " + std::to_string (outRight) + "), reference (" +
               std::to_string (expectedLeft[index]) + ", " + std::to_string (expectedRight[index]) + ")";
    }

    std::string latencyMismatch (HostedPlugin& plugin)
    {
        // A true return from waitForLatency within the timeout is a pass; otherwise the message
        // gives the host's value and the reference's value.
        if (plugin.waitForLatency (reference.latency(), latencyTimeoutMilliseconds))
            return {};
        return "host was told latency " + std::to_string (plugin.latencySamples()) + ", engine computes " +
               std::to_string (reference.latency());
    }

    void check (const std::string& failure, const char* what)
    {
        if (failure.empty())
        {
            ++passed;
            return;
        }
        ++failed;
        // Block failures are reported before blockCount is incremented, so their number counts
        // from 0; latency failures come after the increment.
        std::printf ("FAILED %s %ld: %s\n", what, blockCount, failure.c_str());
    }

    HostileScenario scenario;
    ReferenceEngine reference;
    ScriptedPlayHead playHead;
    double runSeconds;
    double sampleRate = 48000.0;
    std::vector<float> left, right, expectedLeft, expectedRight;
    long blockCount = 0;
    long long frameCount = 0;
    int rateChanges = 0;
    long passed = 0;
    long failed = 0;
};
} // namespace

int main (int argc, char** argv)
{
    // atof yields 0 for non-numeric text, so the deadline has already passed and only the final
    // latency check runs.
    const double seconds = argc > 1 ? std::atof (argv[1]) : 30.0;
    // Without a second argument a fixed default seed is used, so runs can be repeated.
    const auto seed = argc > 2 ? static_cast<unsigned> (std::strtoul (argv[2], nullptr, 10)) : 20241027u;
    std::printf ("soak through %s for %g s, seed %u\n", bundlePath().getFullPathName().toRawUTF8(), seconds,
                 seed);
    // The host process must be initialised before Soak loads the module.
    initialiseHostProcess();
    return Soak (seed, seconds).run();
}
