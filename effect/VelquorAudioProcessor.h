#pragma once

#include "framework/AudioParameterFloatVelquor.h"
#include "framework/AudioProcessorVelquor.h"

#include <array>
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

    /** The engine's state, read-only, for tests and tools; it follows the engine as it runs. */
    struct EngineView
    {
        const float* ringLeft;
        const float* ringRight;
        const int (&tapDelays)[numTaps];
        const TapRamp (&tapRamps)[numTaps];
        const int& writeIndex;
        const int& samplesPerBarWhole;
        const float& crossfadeSeconds;
        const double& samplesPerBar;
        const double& samplesPerBeat;
        const double& lastGridFraction;
        const double& currentSampleRate;
    };
    EngineView engine() const noexcept;

    /** What decides the engine's output from here on, besides the ring and currentSampleRate. */
    struct EngineState
    {
        std::array<int, numTaps> tapDelays;
        std::array<TapRamp, numTaps> tapRamps;
        int writeIndex;
        double lastGridFraction;
    };

    /** For tests and tools: puts the engine into the given state and drops every cache, so that
        the next frame goes on from it exactly as if the engine had got there by itself. */
    void setEngineState (const EngineState& state);

  private:
    /** One reading of the host's transport, with JUCE's defaults where the host gives none. */
    struct Transport
    {
        double bpm;
        int numerator;
        double ppqPosition;
        bool isRecording;
    };

    /** Stores the frame in the ring, steps every ramp and sums the taps that sound. */
    juce::StereoSample writeRingAndSumTaps (juce::StereoSample input);

    /** Reads the host's transport; false when there is no play head, no position, or no usable
        tempo, numerator or position. */
    bool readTransport (Transport& transport) const;

    /** Tempo values, latency, crossfade time and grid position for a frame with a transport;
        retargets when the grid passes a line. */
    void followTransport (const Transport& transport);

    /** Takes JUCE's sample rate when it is plausible, then recomputes samplesPerBar,
        samplesPerBeat, samplesPerBarWhole and the latency reported while not recording. */
    void updateTempoValues (double quartersPerSecond, int numerator, double hostRate);

    /** The new crossfadeSeconds, and the fraction of the grid position it gives: not finite when
        the position is so large that the grid position overflows. */
    double updateCrossfadeAndGrid (float crossfadeValue, double quartersPerSecond, int numerator,
                                   double ppqPosition);

    /** Points every ramp at the selected tap and recomputes the tap delays. */
    void retarget();

    /** Rebuilds the list of taps that need work from the ramps and delays. */
    void refreshActiveTaps();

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

    // Two caches let the frame loop skip work without changing a single output bit. Both hold
    // only while nothing but the engine writes the members above and the framework's rate
    // members (which only derived classes reach); setEngineState() drops both.
    // - activeTaps: every tap that is not settled and silent, in tap order. A settled, silent tap
    //   keeps its ramp value and adds nothing to the sum until the next retarget, which rebuilds
    //   the list.
    // - lastFrameKey: the bits of everything the tempo values, crossfade time and grid fraction
    //   are computed from. A frame that repeats them (every frame of a block after the first)
    //   would compute the values the members already hold, and either a grid fraction equal to
    //   lastGridFraction, which cannot retarget, or one that is not finite, which ends the frame
    //   there as before; so only its latency call remains.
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
