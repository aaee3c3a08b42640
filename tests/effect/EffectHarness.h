#pragma once

#include "effect/VelquorAudioProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <random>
#include <vector>

/** Sets a parameter's normalised value as the editor would, with host notification. */
inline void setNormalised (juce::AudioProcessorParameter* parameter, float value)
{
    parameter->setValueNotifyingHost (value);
}

/** Reproducible noise in -1 ... 1. */
inline std::vector<float> noise (std::size_t frames, unsigned seed)
{
    std::mt19937 generator (seed);
    std::uniform_real_distribution<float> distribution (-1.0f, 1.0f);
    std::vector<float> samples (frames);
    for (auto& sample : samples)
        sample = distribution (generator);
    return samples;
}

/** The engine's settable state as it stands, to change a part of it with setEngineState(). */
inline VelquorAudioProcessor::EngineState currentEngineState (const VelquorAudioProcessor& effect)
{
    const auto engine = effect.engine();
    VelquorAudioProcessor::EngineState state{};
    std::copy (std::begin (engine.tapDelays), std::end (engine.tapDelays), state.tapDelays.begin());
    std::copy (std::begin (engine.tapRamps), std::end (engine.tapRamps), state.tapRamps.begin());
    state.writeIndex = engine.writeIndex;
    state.lastGridFraction = engine.lastGridFraction;
    return state;
}

/** A transport the test controls; "absent" makes the play head report no position. */
class FakePlayHead : public juce::AudioPlayHead
{
  public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (absent)
            return {};
        PositionInfo info;
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature{numerator, 4});
        info.setPpqPosition (ppq);
        info.setIsPlaying (playing);
        info.setIsRecording (recording);
        return info;
    }

    double bpm = 120.0;
    int numerator = 4;
    double ppq = 0.0;
    bool playing = true;
    bool recording = false;
    bool absent = false;
};

/** Runs the effect the way a host does: blocks of frames, the transport moving between blocks. */
class EffectHarness
{
  public:
    explicit EffectHarness (double sampleRate = 48000.0, double bpm = 120.0, int numerator = 4)
    {
        head.bpm = bpm;
        head.numerator = numerator;
        effect.setPlayHead (&head);
        effect.setRateAndBufferSizeDetails (sampleRate, static_cast<int> (blockSize));
        effect.prepareToPlay (sampleRate, static_cast<int> (blockSize));
    }

    /** Processes the input in blocks and returns the output (left, right interleaved as two vectors). */
    std::pair<std::vector<float>, std::vector<float>> run (const std::vector<float>& left,
                                                           const std::vector<float>& right)
    {
        std::vector<float> outLeft (left.size()), outRight (right.size());
        juce::MidiBuffer midi;
        for (std::size_t start = 0; start < left.size(); start += blockSize)
        {
            const auto count = std::min<std::size_t> (blockSize, left.size() - start);
            juce::AudioBuffer<float> buffer (2, static_cast<int> (count));
            for (std::size_t i = 0; i < count; ++i)
            {
                buffer.setSample (0, static_cast<int> (i), left[start + i]);
                buffer.setSample (1, static_cast<int> (i), right[start + i]);
            }
            effect.processBlock (buffer, midi);
            for (std::size_t i = 0; i < count; ++i)
            {
                outLeft[start + i] = buffer.getSample (0, static_cast<int> (i));
                outRight[start + i] = buffer.getSample (1, static_cast<int> (i));
            }
            advance (count);
        }
        return {outLeft, outRight};
    }

    std::vector<float> runMono (const std::vector<float>& input) { return run (input, input).first; }

    std::vector<float> silence (std::size_t frames) { return runMono (std::vector<float> (frames, 0.0f)); }

    void advance (std::size_t frames)
    {
        if (head.playing)
            head.ppq += static_cast<double> (frames) / effect.getSampleRate() * head.bpm / 60.0;
    }

    std::size_t blockSize = 256; // frames per processBlock call; the transport moves between calls
    FakePlayHead head;
    VelquorAudioProcessor effect;
};
