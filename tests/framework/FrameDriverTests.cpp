/*
 * Drives the per-frame processing behind processBlock through RecordingProcessor, which exposes
 * the frames it was handed, the prepare, update and sample events it saw, its control counter and
 * its pending-update flag. The tests fix how input samples are clamped per channel and how mono,
 * stereo, missing and extra channels map onto a frame's two fields and back onto the buffer. They
 * also fix when control updates fire relative to a frame counter that wraps at 65536. Other tests
 * check that a block runs with denormal flushing on, hands the floating-point control register
 * back unchanged, and allocates nothing once warmed up.
 */
#include "AllocationCounter.h"
#include "TestProcessors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#if defined(__SSE__) || defined(_M_X64)
#include <xmmintrin.h>
// Defined only where the SSE intrinsics header is included, so the control-register probe and its
// test build only on those targets.
#define VELQUOR_HAS_MXCSR 1
#endif

using juce::AudioChannelSet;
using juce::AudioProcessor;

namespace
{
constexpr float infinity = std::numeric_limits<float>::infinity();

// A disabled set adds no bus on that side, which is how the tests below build processors with no
// input or no output.
RecordingProcessor::Buses buses (const AudioChannelSet& input, const AudioChannelSet& output)
{
    RecordingProcessor::Buses properties;
    if (!input.isDisabled())
        properties = properties.withInput ("Input", input, true);
    if (!output.isDisabled())
        properties = properties.withOutput ("Output", output, true);
    return properties;
}

void processOnce (RecordingProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
}

TEST (FrameDriver, LimitsInputSamplesPerChannel)
{
    struct Case
    {
        float in;
        float left;  // stereo channel 0, and mono
        float right; // stereo channel 1
    };
    // Stereo channel 0 is held to -30..20 and channel 1 to -20..20; for example -25 passes
    // unchanged on the left but becomes -20 on the right, and the infinities land on the nearest
    // bound.
    const Case cases[] = {
        {25.0f, 20.0f, 20.0f}, {-25.0f, -25.0f, -20.0f}, {-35.0f, -30.0f, -20.0f},
        {20.0f, 20.0f, 20.0f}, {-30.0f, -30.0f, -20.0f}, {-20.0f, -20.0f, -20.0f},
        {0.5f, 0.5f, 0.5f},    {infinity, 20.0f, 20.0f}, {-infinity, -30.0f, -20.0f},
    };

    RecordingProcessor stereo;
    RecordingProcessor mono (buses (AudioChannelSet::mono(), AudioChannelSet::mono()));

    // One frame per case, with the same input on both channels, so any difference between the two
    // fields comes from the per-channel limits alone.
    juce::AudioBuffer<float> stereoBuffer (2, static_cast<int> (std::size (cases)));
    juce::AudioBuffer<float> monoBuffer (1, static_cast<int> (std::size (cases)));
    for (int frame = 0; frame < static_cast<int> (std::size (cases)); ++frame)
    {
        stereoBuffer.setSample (0, frame, cases[frame].in);
        stereoBuffer.setSample (1, frame, cases[frame].in);
        monoBuffer.setSample (0, frame, cases[frame].in);
    }
    processOnce (stereo, stereoBuffer);
    processOnce (mono, monoBuffer);

    const auto stereoFrames = stereo.recordedFrames();
    const auto monoFrames = mono.recordedFrames();
    ASSERT_EQ (stereoFrames.size(), std::size (cases));
    for (std::size_t i = 0; i < std::size (cases); ++i)
    {
        EXPECT_EQ (stereoFrames[i].left, cases[i].left) << cases[i].in;
        EXPECT_EQ (stereoFrames[i].right, cases[i].right) << cases[i].in;
        EXPECT_EQ (monoFrames[i].left, cases[i].left) << cases[i].in;
        // A mono processor reports the channel 0 result in both fields, so its right field is
        // compared with the left column.
        EXPECT_EQ (monoFrames[i].right, cases[i].left) << cases[i].in;
    }
}

TEST (FrameDriver, NotANumberLeavesTheLimiterWithinBounds)
{
    RecordingProcessor stereo;
    juce::AudioBuffer<float> buffer (2, 1);
    // Only the bounds are asserted; which in-range value a NaN input becomes is left open.
    buffer.setSample (0, 0, std::nanf (""));
    buffer.setSample (1, 0, std::nanf (""));
    processOnce (stereo, buffer);
    const auto frame = stereo.recordedFrames().at (0);
    EXPECT_TRUE (frame.left >= -30.0f && frame.left <= 20.0f);
    EXPECT_TRUE (frame.right >= -20.0f && frame.right <= 20.0f);
}

TEST (FrameDriver, ChannelLayoutsRouteFramesAndResults)
{
    // Mono in, stereo out: both fields carry channel 0; channel 1 gets the right result.
    {
        // The expected outputs are the frame value plus 100 on channel 0 and plus 200 on channel
        // 1, which is how these cases tell the left and right results apart.
        RecordingProcessor processor (buses (AudioChannelSet::mono(), AudioChannelSet::stereo()));
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, 1.5f);
        // Channel 1 starts at 7, so the 0 seen at prepare shows it was cleared before the
        // processor looked, and the 7 never reaches the frame.
        buffer.setSample (1, 0, 7.0f);
        processOnce (processor, buffer);
        EXPECT_EQ (processor.channelsAtPrepare.at (1), 0.0f) << "channel without input is cleared first";
        const auto frame = processor.recordedFrames().at (0);
        EXPECT_EQ (frame.left, 1.5f);
        EXPECT_EQ (frame.right, 1.5f);
        EXPECT_EQ (buffer.getSample (0, 0), 101.5f);
        EXPECT_EQ (buffer.getSample (1, 0), 201.5f);
    }
    // Stereo in, mono out: both inputs reach the frame, the right result is dropped.
    {
        RecordingProcessor processor (buses (AudioChannelSet::stereo(), AudioChannelSet::mono()));
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, 1.0f);
        buffer.setSample (1, 0, 2.0f);
        processOnce (processor, buffer);
        const auto frame = processor.recordedFrames().at (0);
        EXPECT_EQ (frame.left, 1.0f);
        EXPECT_EQ (frame.right, 2.0f);
        EXPECT_EQ (buffer.getSample (0, 0), 101.0f);
        // Channel 1 keeps its input 2 because with one output channel the right result has nowhere
        // to go.
        EXPECT_EQ (buffer.getSample (1, 0), 2.0f);
    }
    // No input: channel 0 is cleared, so every frame is silence.
    {
        RecordingProcessor processor (buses (AudioChannelSet::disabled(), AudioChannelSet::stereo()));
        juce::AudioBuffer<float> buffer (2, 2);
        // Neither 5 shows up in any frame, whichever channel carried it.
        buffer.setSample (0, 0, 5.0f);
        buffer.setSample (1, 1, 5.0f);
        processOnce (processor, buffer);
        for (const auto& frame : processor.recordedFrames())
        {
            EXPECT_EQ (frame.left, 0.0f);
            EXPECT_EQ (frame.right, 0.0f);
        }
        // Frame 1's outputs are the silent frame plus the per-channel offsets: 0 + 100 and 0 +
        // 200.
        EXPECT_EQ (buffer.getSample (0, 1), 100.0f);
        EXPECT_EQ (buffer.getSample (1, 1), 200.0f);
    }
    // Inputs but no output: nothing is cleared and channel 0 still receives the left result.
    {
        RecordingProcessor processor (buses (AudioChannelSet::stereo(), AudioChannelSet::disabled()));
        juce::AudioBuffer<float> buffer (2, 1);
        buffer.setSample (0, 0, 3.0f);
        buffer.setSample (1, 0, 4.0f);
        processOnce (processor, buffer);
        // With no output bus channel 1 is not cleared, so its input 4 is still there at prepare
        // and after the block.
        EXPECT_EQ (processor.channelsAtPrepare.at (1), 4.0f);
        EXPECT_EQ (buffer.getSample (0, 0), 103.0f);
        EXPECT_EQ (buffer.getSample (1, 0), 4.0f);
    }
}

TEST (FrameDriver, ChannelsBeyondTheFirstTwoAreOnlyCleared)
{
    RecordingProcessor processor (buses (AudioChannelSet::stereo(), AudioChannelSet::create5point1()));
    juce::AudioBuffer<float> buffer (6, 3);
    for (int channel = 0; channel < 6; ++channel)
        buffer.clear (channel, 0, 3), buffer.setSample (channel, 1, 9.0f);
    processOnce (processor, buffer);
    for (int channel = 2; channel < 6; ++channel)
        EXPECT_EQ (buffer.getMagnitude (channel, 0, 3), 0.0f) << channel;
}

TEST (FrameDriver, ZeroFrameBlockOnlyPreparesTheBlock)
{
    RecordingProcessor processor;
    juce::AudioBuffer<float> buffer (2, 0);
    processOnce (processor, buffer);
    // Zero frames give one prepare event with value 0 and nothing else; the counter stays at 0 and
    // the request raised by construction is still pending.
    ASSERT_EQ (processor.events.size(), 1u);
    EXPECT_EQ (processor.events[0].kind, RecordingProcessor::Event::prepare);
    EXPECT_EQ (processor.events[0].value, 0);
    EXPECT_EQ (processor.controlCounter, 0);
    EXPECT_TRUE (processor.needsControlUpdate);
}

TEST (FrameDriver, ControlUpdatesOnRequestAndEvery65536Frames)
{
    RecordingProcessor processor;
    processor.recording = false;
    // 1000 does not divide 65536, so the 65536th frame falls inside a block rather than at its
    // start.
    juce::AudioBuffer<float> buffer (2, 1000);

    // The first frame ever serves the request raised by construction, before its sample.
    processor.recording = true;
    juce::AudioBuffer<float> first (2, 1);
    processOnce (processor, first);
    // Prepare for the block, then the update, then the frame's sample.
    ASSERT_EQ (processor.events.size(), 3u);
    EXPECT_EQ (processor.events[1].kind, RecordingProcessor::Event::update);
    EXPECT_EQ (processor.events[2].kind, RecordingProcessor::Event::sample);
    EXPECT_FALSE (processor.needsControlUpdate);

    // Without requests the next call comes on frame 65536, wherever the block boundaries fall.
    processor.recording = false;
    // Counting from the one frame already processed, the loop runs 65 blocks and stops at 65001,
    // the last point where another 1000-frame block stays below 65536; the next block spans frames
    // 65001 to 66000.
    while (processor.frames + 1000 < 65536)
        processOnce (processor, buffer);
    // Only the construction-time update has happened so far.
    EXPECT_EQ (processor.updates, 1);
    processor.recording = true;
    processor.events.clear();
    processOnce (processor, buffer);
    EXPECT_EQ (processor.updates, 2);
    for (const auto& event : processor.events)
    {
        if (event.kind == RecordingProcessor::Event::update)
        {
            EXPECT_EQ (event.value, 65535) << "update comes before the 65536th frame's sample";
        }
    }

    // A request between blocks is served on the first frame of the next block.
    processor.events.clear();
    // Raised outside any block; the update must follow the next block's prepare event, ahead of
    // its first sample.
    processor.needsControlUpdate = true;
    processOnce (processor, buffer);
    ASSERT_GE (processor.events.size(), 2u);
    EXPECT_EQ (processor.events[1].kind, RecordingProcessor::Event::update);
    EXPECT_EQ (processor.updates, 3);
}

TEST (FrameDriver, RequestRaisedInsideUpdateSurvivesForTheNextFrame)
{
    RecordingProcessor processor;
    // Two updates over three frames mean the request raised during the first frame's update is
    // still set afterwards and is served on the second frame.
    processor.raiseRequestInsideUpdate = true;
    juce::AudioBuffer<float> buffer (2, 3);
    processOnce (processor, buffer);
    EXPECT_EQ (processor.updates, 2);
}

TEST (FrameDriver, CounterRunsAcrossActivationAndWraps)
{
    RecordingProcessor processor;
    processor.recording = false;
    juce::AudioBuffer<float> buffer (2, 100);
    processOnce (processor, buffer);
    processor.releaseResources();
    processor.prepareToPlay (48000.0, 100);
    EXPECT_TRUE (processor.needsControlUpdate) << "the framework's own activation requests an update";
    // Release and re-prepare leave the counter at the 100 frames already processed; only the
    // pending flag changes.
    EXPECT_EQ (processor.controlCounter, 100);

    // One more frame takes the counter from 65535 to 65536, which wraps to 0.
    processor.controlCounter = 65535;
    juce::AudioBuffer<float> one (2, 1);
    processOnce (processor, one);
    EXPECT_EQ (processor.controlCounter, 0);
}

#if VELQUOR_HAS_MXCSR
class MxcsrProbe : public RecordingProcessor
{
  public:
    // Reads the control register inside per-sample processing, where the driver's floating-point
    // mode must already be in force.
    juce::StereoSample processSample (juce::StereoSample input) override
    {
        seen = _mm_getcsr();
        return input;
    }
    unsigned int seen = 0;
};

TEST (FrameDriver, FlushesDenormalsAndRestoresTheControlRegister)
{
    constexpr unsigned int flushBits = 0x8040; // flush-to-zero and denormals-are-zero
    constexpr unsigned int roundTowardZero = 0x6000;
    const unsigned int saved = _mm_getcsr();
    // The caller's register has both flush bits cleared and a non-default rounding mode, so the
    // test sees flushing turned on during the block and then this exact value, rounding bits
    // included, put back.
    const unsigned int callers = (saved & ~flushBits) | roundTowardZero;
    _mm_setcsr (callers);

    MxcsrProbe processor;
    juce::AudioBuffer<float> buffer (2, 4);
    buffer.clear();
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    const unsigned int after = _mm_getcsr();
    // Restored before the assertions so a failing check cannot leave the test thread's register
    // changed.
    _mm_setcsr (saved);

    EXPECT_EQ (processor.seen & flushBits, flushBits);
    EXPECT_EQ (after, callers);
}
#endif

TEST (FrameDriver, ProcessBlockAllocatesNothing)
{
    RecordingProcessor processor;
    processor.recording = false;
    juce::AudioBuffer<float> buffer (2, 512);
    buffer.clear();
    juce::MidiBuffer midi;
    // A warm-up block runs before the counter exists, so first-call setup is not counted; only the
    // eight blocks after it must allocate nothing.
    processor.processBlock (buffer, midi);

    AllocationCounter counter;
    for (int block = 0; block < 8; ++block)
        processor.processBlock (buffer, midi);
    EXPECT_EQ (counter.count(), 0u);
}
} // namespace
