#pragma once

#include "framework/AudioParameterFloatVelquor.h"
#include "framework/AudioProcessorVelquor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/** Gain ramp of one delay tap; the tap's gain is the square root of current. */
struct TapRamp
{
    float target = 0.0f;
    float current = 0.0f;
    float rate = 0.0001f;
};

/** The time-shift effect: a long ring of the input played back from tempo-synced delay taps.

    A new "Time offset" choice is taken at the next line of the tempo grid and blended in with
    an equal-power crossfade; the reported latency is one quarter note, so "now" stays aligned.
*/
class VelquorAudioProcessor : public juce::AudioProcessorVelquor
{
  public:
    VelquorAudioProcessor();
    ~VelquorAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    void updateControls() override;
    juce::StereoSample processSample (juce::StereoSample input) override;

    /** Ring length in frames: a power of two, so positions wrap with a mask. */
    static constexpr int ringSize = 1 << 18;
    static constexpr int ringMask = ringSize - 1;
    static constexpr int numTaps = 9;

    juce::AudioParameterFloatVelquor* timeOffset = nullptr;
    juce::AudioParameterFloatVelquor* crossfade = nullptr;
    std::vector<std::string> offsetChoices;
    std::unique_ptr<float[]> ringLeft;
    std::unique_ptr<float[]> ringRight;
    int tapDelays[numTaps] = {-1, 0, 0, 0, 0, 0, 0, 0, 0};
    TapRamp tapRamps[numTaps];
    int writeIndex = 0;
    int samplesPerBarWhole = 0;
    float crossfadeSeconds = 0.0f;
    double samplesPerBar = 40000.0;
    double samplesPerBeat = 10000.0;
    double lastGridFraction = 0.0;

    /** Rebuilds the list of taps that need work; call after writing tapRamps or tapDelays
        from outside the engine. */
    void refreshActiveTaps();

  private:
    /** Points every ramp at the selected tap and recomputes the tap delays. */
    void retarget();

    // Work the frame loop may skip without changing a single output bit: a tap whose ramp has
    // settled and that is silent (or switched off) stays so until the next retarget, and the
    // tempo values, crossfade time and grid position follow from the frame's transport alone.
    int activeTaps[numTaps] = {}; // in tap order, so the sums add up in the same order
    int numActiveTaps = 0;

    /** Bit patterns of what the last frame with a usable position computed from. */
    struct FrameKey
    {
        std::uint64_t ppqPosition = 0;
        std::uint64_t bpm = ~std::uint64_t{0}; // a not-a-number tempo never gets this far
        std::uint64_t sampleRate = 0;
        std::uint32_t crossfade = 0;
        int numerator = 0;

        bool operator== (const FrameKey& other) const
        {
            return ppqPosition == other.ppqPosition && bpm == other.bpm && sampleRate == other.sampleRate &&
                   crossfade == other.crossfade && numerator == other.numerator;
        }
    };
    FrameKey lastFrameKey;
    float processingRate = 0.0f; // oversamplingFactor times currentSampleRate, in single precision
    int latencyWhilePlaying = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VelquorAudioProcessor)
};
