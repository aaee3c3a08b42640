// Cost of the loaded module as a host sees it: processBlock per frame beside a memcpy of the same
// block, instance creation, and the compatibility query. scripts/bench.sh runs it and callgrind.
//
//   VelquorBenchmark timing                         the wall-clock table
//   VelquorBenchmark frames <block> <frames> <steady|crossfade>
//   VelquorBenchmark instances <count>
//   VelquorBenchmark compatibility <count>          fixed work, for instruction counts
#include "VelquorTestHost.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace velquor::testhost;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int numChannels = 2;
constexpr int repetitions = 9;
constexpr int framesPerRepetition = 1 << 20;
constexpr int blockSizes[] = {32, 512, 4096};
constexpr int offsetParameter = 0;
constexpr int crossfadeParameter = 1;
// 0.123 s, 5902 frames: just under the grid step, so two taps are always crossfading.
constexpr float crossfadeFillingTheGridStep = 0.936f;
constexpr int framesPerGridStep = 6000; // a sixteenth note at 120 bpm and 48000 Hz
constexpr int numChoices = 7;

double median (std::vector<double> values)
{
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** One prepared instance at 120 bpm, playing, fed a fixed signal. */
class Session
{
  public:
    Session (int blockSizeToUse, bool crossfading) : blockSize (blockSizeToUse), crossfade (crossfading)
    {
        plugin = PluginHost::shared().createPreparedPlugin (sampleRate, blockSize);
        if (plugin == nullptr)
        {
            std::puts ("the module did not load");
            std::exit (1);
        }
        plugin->setParameter (crossfadeParameter, crossfade ? crossfadeFillingTheGridStep : 0.31f);
        source.setSize (numChannels, blockSize);
        for (int channel = 0; channel < numChannels; ++channel)
            for (int frame = 0; frame < blockSize; ++frame)
                source.setSample (channel, frame,
                                  0.25f * std::sin (0.01f * static_cast<float> (frame + channel)));
        block.makeCopyOf (source);
        process (8 * framesPerGridStep); // past the first grid lines: the taps are open
    }

    /** Processes at least the given number of frames, in whole blocks. */
    void process (long long frames)
    {
        for (long long done = 0; done < frames; done += blockSize)
        {
            if (crossfade)
                plugin->setParameter (offsetParameter,
                                      choiceAt (position) / static_cast<float> (numChoices - 1));
            copyInput();
            plugin->processBlock (block);
            position += blockSize;
        }
    }

    /** The same loop with a memcpy of the block in place of processBlock. */
    void copyOnly (long long frames)
    {
        for (long long done = 0; done < frames; done += blockSize)
            copyInput();
    }

    float outputSample() const { return block.getSample (0, 0); }

  private:
    static float choiceAt (long long frame)
    {
        return static_cast<float> ((frame / framesPerGridStep) % numChoices);
    }

    void copyInput()
    {
        for (int channel = 0; channel < numChannels; ++channel)
            std::memcpy (block.getWritePointer (channel), source.getReadPointer (channel),
                         sizeof (float) * static_cast<size_t> (blockSize));
    }

    int blockSize;
    bool crossfade;
    std::unique_ptr<HostedPlugin> plugin;
    juce::AudioBuffer<float> source, block;
    long long position = 0;
};

/** Median over the repetitions of the time one unit of work takes, in seconds. */
template <typename Work> double medianSecondsPerUnit (int units, Work&& work)
{
    std::vector<double> runs;
    for (int run = 0; run < repetitions; ++run)
    {
        const auto start = Clock::now();
        work (units);
        runs.push_back (secondsSince (start) / units);
    }
    return median (runs);
}

template <typename Work> double nanosecondsPerFrame (Work&& work)
{
    return 1.0e9 * medianSecondsPerUnit (framesPerRepetition, std::forward<Work> (work));
}

template <typename Work> double microsecondsEach (int count, Work&& work)
{
    return 1.0e6 * medianSecondsPerUnit (count, std::forward<Work> (work));
}

void createAndDestroy (RawModule& module, const ClassId& component, int count)
{
    for (int index = 0; index < count; ++index)
    {
        auto instance = module.create<Steinberg::FUnknown> (component, Steinberg::FUnknown::iid);
        if (!instance)
            std::exit (1);
    }
}

void askCompatibility (RawModule& module, const ClassId& compatibility, int count)
{
    auto query = module.create<IPluginCompatibility> (compatibility, pluginCompatibilityIid);
    if (!query)
        std::exit (1);
    for (int index = 0; index < count; ++index)
    {
        ComPtr<MemoryStream> stream (new MemoryStream());
        query->getCompatibilityJSON (stream.get());
    }
}

int timingTable (RawModule& module)
{
    const auto classes = module.classes();
    std::printf ("ns per frame, median of %d runs of %d frames, stereo at 48000 Hz, 120 bpm playing\n",
                 repetitions, framesPerRepetition);
    std::printf ("%6s %12s %14s %12s\n", "block", "steady", "crossfading", "memcpy");
    float sink = 0.0f;
    for (const int blockSize : blockSizes)
    {
        Session steady (blockSize, false), fading (blockSize, true);
        const double steadyTime = nanosecondsPerFrame ([&] (long long frames) { steady.process (frames); });
        const double fadingTime = nanosecondsPerFrame ([&] (long long frames) { fading.process (frames); });
        const double copyTime = nanosecondsPerFrame ([&] (long long frames) { steady.copyOnly (frames); });
        sink += steady.outputSample() + fading.outputSample();
        std::printf ("%6d %12.2f %14.2f %12.3f\n", blockSize, steadyTime, fadingTime, copyTime);
    }

    // The component class creates the effect (two 1 MiB rings, allocated and cleared); the third
    // class answers the compatibility query with a temporary effect of its own. JUCE's client
    // starts a message thread with the first object of the module and stops it with the last;
    // one object kept alive, as in any session, leaves the cost of the instance itself.
    const auto firstTime =
        microsecondsEach (1, [&] (int count) { createAndDestroy (module, classes[0].classId, count); });
    auto keeper = module.create<Steinberg::FUnknown> (classes[0].classId, Steinberg::FUnknown::iid);
    constexpr int instances = 50;
    const double createTime = microsecondsEach (instances, [&] (int count)
                                                { createAndDestroy (module, classes[0].classId, count); });
    const double queryTime = microsecondsEach (instances, [&] (int count)
                                               { askCompatibility (module, classes[2].classId, count); });
    std::printf ("create and destroy the module's only object: %.1f us\n", firstTime);
    std::printf ("create and destroy an instance: %.1f us\n", createTime);
    std::printf ("compatibility query: %.1f us\n", queryTime);
    return sink == 12345.0f ? 1 : 0; // keeps the output alive
}
} // namespace

int main (int argc, char** argv)
{
    initialiseHostProcess();
    RawModule module;
    if (!module.isLoaded() || module.classes().size() < 3)
    {
        std::puts ("the module did not load");
        return 1;
    }
    const std::string mode = argc > 1 ? argv[1] : "timing";
    if (mode == "timing")
        return timingTable (module);
    if (mode == "frames" && argc > 4)
    {
        Session session (std::atoi (argv[2]), std::string (argv[4]) == "crossfade");
        session.process (std::atoll (argv[3]));
        return session.outputSample() == 12345.0f ? 1 : 0;
    }
    // Like a session: one object of the module stays alive throughout.
    auto keeper = module.create<Steinberg::FUnknown> (module.classes()[0].classId, Steinberg::FUnknown::iid);
    if (mode == "instances" && argc > 2)
    {
        createAndDestroy (module, module.classes()[0].classId, std::atoi (argv[2]));
        return 0;
    }
    if (mode == "compatibility" && argc > 2)
    {
        askCompatibility (module, module.classes()[2].classId, std::atoi (argv[2]));
        return 0;
    }
    std::puts (
        "usage: VelquorBenchmark [timing | frames <block> <frames> <steady|crossfade> | instances <n> | "
        "compatibility <n>]");
    return 2;
}
