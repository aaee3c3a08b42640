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

/** One instance with its audio thread and a state-loading thread running; the test's own
    thread plays the message thread. */
class ConcurrentSession
{
  public:
    ConcurrentSession()
    {
        processor.addListener (&host);
        playHead.transport.bpm = 140.0;
        playHead.transport.numerator = 4;
        playHead.transport.ppqPosition = 0.0;
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (48000.0, blockSize);

        VelquorAudioProcessor stateSource;
        for (int choice = 0; choice < 7; ++choice)
            states.push_back (stateWithOffset (stateSource, static_cast<float> (choice) / 6.0f));
    }

    ~ConcurrentSession()
    {
        join();
        processor.removeListener (&host);
    }

    void start()
    {
        audio = std::thread ([this] { runAudio(); });
        stateLoader = std::thread ([this] { runStateLoads(); });
    }

    void join()
    {
        if (audio.joinable())
            audio.join();
        if (stateLoader.joinable())
            stateLoader.join();
    }

    bool audioRunning() const { return !audioDone; }

    /** A knob drag as the editor makes it: gesture, value with host notification, update request. */
    void turnKnob (int step)
    {
        auto* knob = step % 2 == 0 ? processor.timeOffset : processor.crossfade;
        knob->beginChangeGesture();
        knob->setValueNotifyingHost (static_cast<float> (step % 101) / 100.0f);
        knob->endChangeGesture();
        processor.needsControlUpdate = true;
    }

    void expectNothingLost (int knobTurns)
    {
        EXPECT_TRUE (outputBounded.load());
        EXPECT_GT (loads.load(), 0);
        EXPECT_EQ (host.parameterChanges.load(), knobTurns);
        EXPECT_EQ (host.gestures.load(), 2 * knobTurns);
        for (auto* parameter : processor.getParameters())
            EXPECT_TRUE (parameter->getValue() >= 0.0f && parameter->getValue() <= 1.0f);
    }

    VelquorAudioProcessor processor;
    HostNotifications host;

  private:
    void runAudio()
    {
        juce::AudioBuffer<float> buffer (2, blockSize);
        juce::MidiBuffer midi;
        double ppq = 0.0;
        for (int block = 0; block < audioBlocks; ++block)
        {
            for (int channel = 0; channel < 2; ++channel)
                for (int frame = 0; frame < blockSize; ++frame)
                    buffer.setSample (channel, frame, std::sin (0.01f * static_cast<float> (frame + block)));
            playHead.transport.ppqPosition = ppq; // the play head belongs to the audio thread
            processor.processBlock (buffer, midi);
            ppq += blockSize * 140.0 / (60.0 * 48000.0);
            for (int channel = 0; channel < 2; ++channel)
                if (buffer.findMinMax (channel, 0, blockSize).getLength() > 540.0f)
                    outputBounded = false;
        }
        audioDone = true;
    }

    void runStateLoads()
    {
        const char junk[] = "not a state at all";
        while (!audioDone)
        {
            const auto& state = states[static_cast<std::size_t> (loads % 7)];
            processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
            processor.setStateInformation (junk, sizeof (junk));
            ++loads;
            std::this_thread::yield();
        }
    }

    ScriptedPlayHead playHead;
    std::vector<juce::MemoryBlock> states;
    std::thread audio, stateLoader;
    std::atomic<bool> audioDone{false};
    std::atomic<int> loads{0};
    std::atomic<bool> outputBounded{true};
};

TEST (Concurrency, AudioKnobsTimerAndStateLoadsRunTogether)
{
    ConcurrentSession session;
    auto& processor = session.processor;
    session.start();

    // The message thread: knob drags, and a refresh every 33 ms reading both parameters and their
    // texts as the editor's timer does, with latency queries as a VST3 client makes them.
    int step = 0;
    int timerTicks = 0;
    auto nextTick = std::chrono::steady_clock::now();
    while (session.audioRunning())
    {
        session.turnKnob (step++);
        if (std::chrono::steady_clock::now() >= nextTick)
        {
            nextTick += std::chrono::milliseconds (33);
            const auto offsetText = processor.timeOffset->getCurrentValueAsText();
            const auto crossfadeText = processor.crossfade->getCurrentValueAsText();
            EXPECT_TRUE (offsetText.isNotEmpty() && crossfadeText.isNotEmpty());
            if (session.host.latencyChanged.exchange (false))
            {
                EXPECT_GE (processor.getLatencySamples(), 0);
            }
            ++timerTicks;
        }
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    session.join();
    EXPECT_GT (timerTicks, 0);
    session.expectNothingLost (step);
}

// The same with the real editor: its 33 ms timer runs on JUCE's message loop, on a thread of its
// own that also makes the knob turns.
TEST (Concurrency, EditorTimerRunsBesideAudioAndStateLoads)
{
    ConcurrentSession session;
    std::atomic<int> knobTurns{0};
    std::atomic<bool> messageLoopReady{false};
    std::atomic<bool> editorCreated{false};

    std::thread messageThread (
        [&]
        {
            juce::ScopedJuceInitialiser_GUI gui;
            std::unique_ptr<juce::AudioProcessorEditor> editor (session.processor.createEditorIfNeeded());
            editorCreated = editor != nullptr;
            messageLoopReady = true;
            juce::MessageManager::getInstance()->runDispatchLoop();
            editor.reset();
        });
    while (!messageLoopReady)
        std::this_thread::yield();

    session.start();
    while (session.audioRunning())
    {
        juce::MessageManager::callAsync ([&] { session.turnKnob (knobTurns++); });
        std::this_thread::sleep_for (std::chrono::microseconds (200));
    }
    session.join();
    juce::MessageManager::getInstance()->stopDispatchLoop();
    messageThread.join();
    EXPECT_TRUE (editorCreated.load());
    session.expectNothingLost (knobTurns);
}
} // namespace
