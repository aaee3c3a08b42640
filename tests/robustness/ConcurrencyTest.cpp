// Audio thread, message thread and a state-loading thread on one instance at once.
// Meant for the ThreadSanitizer build, where every data race is a failure; in other builds it
// still checks that nothing is lost or torn.
#include "ReferenceEngine.h"

#include "effect/VelquorAudioProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
/** Sets a parameter as a host's state load does, without notifying anyone. */
void setNormalised (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValue (value);
}

using namespace velquor::testing;

constexpr int blockSize = 256;
constexpr int audioBlocks = 3000;

/** What a VST3 client does with the processor's notifications: note them, act later. */
struct HostNotifications : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++parameterChanges; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.latencyChanged)
            latencyChanged = true;
    }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++gestures; }

    std::atomic<int> parameterChanges{0};
    std::atomic<int> gestures{0};
    std::atomic<bool> latencyChanged{false};
};

juce::MemoryBlock stateWithOffset (VelquorAudioProcessor& source, float offset)
{
    // Built on a separate instance: a save must never run beside a load on the same one.
    setNormalised (*source.timeOffset, offset);
    juce::MemoryBlock block;
    source.getStateInformation (block);
    return block;
}

TEST (Concurrency, AudioKnobsTimerAndStateLoadsRunTogether)
{
    VelquorAudioProcessor processor;
    HostNotifications host;
    processor.addListener (&host);
    ScriptedPlayHead playHead;
    playHead.transport.bpm = 140.0;
    playHead.transport.numerator = 4;
    playHead.transport.ppqPosition = 0.0;
    processor.setPlayHead (&playHead);
    processor.setRateAndBufferSizeDetails (48000.0, blockSize);

    VelquorAudioProcessor stateSource;
    std::vector<juce::MemoryBlock> states;
    for (int choice = 0; choice < 7; ++choice)
        states.push_back (stateWithOffset (stateSource, static_cast<float> (choice) / 6.0f));
    const char junk[] = "not a state at all";

    std::atomic<bool> audioDone{false};
    std::atomic<int> loads{0};
    std::atomic<int> timerTicks{0};
    std::atomic<bool> outputBounded{true};

    std::thread audio (
        [&]
        {
            juce::AudioBuffer<float> buffer (2, blockSize);
            juce::MidiBuffer midi;
            double ppq = 0.0;
            for (int block = 0; block < audioBlocks; ++block)
            {
                for (int channel = 0; channel < 2; ++channel)
                    for (int frame = 0; frame < blockSize; ++frame)
                        buffer.setSample (channel, frame,
                                          std::sin (0.01f * static_cast<float> (frame + block)));
                playHead.transport.ppqPosition = ppq; // the play head belongs to the audio thread
                processor.processBlock (buffer, midi);
                ppq += blockSize * 140.0 / (60.0 * 48000.0);
                for (int channel = 0; channel < 2; ++channel)
                    if (buffer.findMinMax (channel, 0, blockSize).getLength() > 540.0f)
                        outputBounded = false;
            }
            audioDone = true;
        });

    std::thread stateLoader (
        [&]
        {
            while (!audioDone)
            {
                const auto& state = states[static_cast<std::size_t> (loads % 7)];
                processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
                processor.setStateInformation (junk, sizeof (junk));
                ++loads;
                std::this_thread::yield();
            }
        });

    // The message thread: knob drags with host notification, control-update requests, and the
    // editor's refresh timer reading both parameters and their texts, with latency queries as a
    // VST3 client makes them after a change.
    int step = 0;
    auto nextTick = std::chrono::steady_clock::now();
    while (!audioDone)
    {
        auto* knob = step % 2 == 0 ? processor.timeOffset : processor.crossfade;
        knob->beginChangeGesture();
        knob->setValueNotifyingHost (static_cast<float> (step % 101) / 100.0f);
        knob->endChangeGesture();
        processor.needsControlUpdate = true;
        ++step;

        if (std::chrono::steady_clock::now() >= nextTick)
        {
            nextTick += std::chrono::milliseconds (33);
            const auto offsetText = processor.timeOffset->getCurrentValueAsText();
            const auto crossfadeText = processor.crossfade->getCurrentValueAsText();
            EXPECT_TRUE (offsetText.isNotEmpty() && crossfadeText.isNotEmpty());
            if (host.latencyChanged.exchange (false))
            {
                EXPECT_GE (processor.getLatencySamples(), 0);
            }
            ++timerTicks;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    audio.join();
    stateLoader.join();
    processor.removeListener (&host);

    EXPECT_TRUE (outputBounded.load());
    EXPECT_GT (loads.load(), 0);
    EXPECT_GT (timerTicks.load(), 0);
    EXPECT_EQ (host.parameterChanges.load(), step);
    EXPECT_EQ (host.gestures.load(), 2 * step);
    for (auto* parameter : processor.getParameters())
        EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);
}
} // namespace
