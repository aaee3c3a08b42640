#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/** Records what a host hears from one parameter: each value it is told of, and every begin or
    end of a change gesture. */
struct ParameterWatcher : juce::AudioProcessorParameter::Listener
{
    explicit ParameterWatcher (juce::AudioProcessorParameter& p) : parameter (p)
    {
        parameter.addListener (this);
    }
    ~ParameterWatcher() override { parameter.removeListener (this); }

    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override { ++gestures; }

    juce::AudioProcessorParameter& parameter;
    std::vector<float> values;
    int gestures = 0;
};
