#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <optional>
#include <vector>

namespace velquor::testing
{
/** What the host's play head reports for one block. */
struct Transport
{
    bool hasPlayHead = true;
    bool hasPosition = true;
    std::optional<double> bpm;
    std::optional<int> numerator;
    std::optional<double> ppqPosition;
    bool isRecording = false;

    juce::AudioPlayHead::PositionInfo toPositionInfo() const;
};

/** A play head that reports a scripted transport, for driving a processor in-process. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
  public:
    juce::Optional<PositionInfo> getPosition() const override;

    Transport transport;
};

/** The frame driver and tap engine written out plainly, as a yardstick for the shipped code.

    Deliberately naive: every step on every frame, in the order the engine defines, so that
    any optimisation of the shipped engine must reproduce its output bit for bit. Where the
    engine chose what to do with hostile transports (no usable tempo, numerator or position
    reads as no position; whole-frame conversions saturate), this follows the same choice.
*/
class ReferenceEngine
{
  public:
    ReferenceEngine();

    /** Processes one stereo block in place, as the loaded module would with these inputs. */
    void processBlock (float* left, float* right, int numFrames, const Transport& transport,
                       double hostSampleRate, float offsetValue, float crossfadeValue);

    /** The last latency passed on; 0 until the first frame with a position. */
    int latency() const { return reportedLatency; }

    static constexpr int ringSize = 1 << 18;
    static constexpr int numTaps = 9;

    struct Ramp
    {
        float target = 0.0f;
        float current = 0.0f;
        float rate = 0.0001f;
    };

    std::array<int, numTaps> tapDelays{-1, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<Ramp, numTaps> ramps{};
    int writeIndex = 0;
    int samplesPerBarWhole = 0;
    float crossfadeSeconds = 0.0f;
    double samplesPerBar = 40000.0;
    double samplesPerBeat = 10000.0;
    double lastGridFraction = 0.0;
    double currentSampleRate = 96000.0;

  private:
    void processFrame (float& left, float& right, const Transport& transport, double hostSampleRate,
                       float offsetValue, float crossfadeValue);

    std::vector<float> ringLeft;
    std::vector<float> ringRight;
    int reportedLatency = 0;
};
} // namespace velquor::testing
