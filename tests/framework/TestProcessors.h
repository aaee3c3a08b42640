/*
 * A test processor that logs what the frame driver calls on it, so tests can check the order and
 * timing of calls. While recording is true, each prepareBlock, updateControls and processSample
 * call appends an Event to one shared list. The updates and frames counters advance whether or not
 * recording is on. processSample adds a different fixed offset to each channel, so a test can see
 * where each output lands. raiseRequestInsideUpdate asks for one more control update from inside
 * an update, once.
 */
#pragma once

#include "framework/AudioParameterFloatVelquor.h"
#include "framework/AudioProcessorVelquor.h"

#include <vector>

/** A processor on the framework that records what the frame driver hands it. */
class RecordingProcessor : public juce::AudioProcessorVelquor
{
  public:
    // One log entry. For prepare, value is the block's frame count. For update, it is the number
    // of samples processed so far. For sample, it is the running count including this sample, so
    // the first sample is 1. frame is set only for samples.
    struct Event
    {
        enum Kind
        {
            prepare,
            update,
            sample
        } kind;
        int value;
        juce::StereoSample frame;
    };

    using Buses = AudioProcessor::BusesProperties;

    explicit RecordingProcessor (const BusesProperties& buses) : AudioProcessorVelquor (buses) {}

    RecordingProcessor()
        : RecordingProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }

    /** Registers the two parameters the same way the effect does. */
    void addEffectParameters()
    {
        addParameter (new juce::AudioParameterFloatVelquor (
            "offset", "Time offset", 0.0f, 1.0f, 3,
            {"-1 bar", "-2 beats", "-1 beat", "now", "+1 beat", "+2 beats", "+1 bar"}, 7));
        // With mode 13 over this range, the value tests show valueToText (0.31) reading "1 ms".
        addParameter (new juce::AudioParameterFloatVelquor ("xfade", "Crossfade", 0.00010001f, 0.20001f,
                                                            0.31f, 13, "s"));
    }

    const juce::String getName() const override { return "Recording"; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }

    // Logging the current frame count places each update within the sample stream. The one-shot
    // trigger is cleared before it sets needsControlUpdate, so it fires in only one update.
    void updateControls() override
    {
        ++updates;
        if (recording)
            events.push_back ({Event::update, frames, {}});
        if (raiseRequestInsideUpdate)
        {
            raiseRequestInsideUpdate = false;
            needsControlUpdate = true;
        }
    }

    juce::StereoSample processSample (juce::StereoSample input) override
    {
        // The count rises before logging, so a sample's event holds its own 1-based position.
        ++frames;
        if (recording)
            events.push_back ({Event::sample, frames, input});
        // Distinct offsets show which result field lands in which channel.
        return {input.left + 100.0f, input.right + 200.0f};
    }

    // Only the latest prepare's snapshot is kept. It reads sample 0 of each channel, so the buffer
    // needs at least one frame.
    void prepareBlock (juce::AudioBuffer<float>& buffer, int numFrames) override
    {
        if (recording)
        {
            events.push_back ({Event::prepare, numFrames, {}});
            channelsAtPrepare.clear();
            for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
                channelsAtPrepare.push_back (buffer.getSample (channel, 0));
        }
    }

    // Input frames in call order. The result is empty when nothing was recorded.
    std::vector<juce::StereoSample> recordedFrames() const
    {
        std::vector<juce::StereoSample> result;
        for (const auto& event : events)
            if (event.kind == Event::sample)
                result.push_back (event.frame);
        return result;
    }

    bool recording = true;
    bool raiseRequestInsideUpdate = false;
    int updates = 0;
    int frames = 0;
    std::vector<Event> events;
    std::vector<float> channelsAtPrepare;
};
