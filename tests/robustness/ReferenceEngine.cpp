/*
 * Processes audio frame by frame: each stereo frame goes into a pair of rings, is read back
 * through seven delay taps mixed with square-root gains, and then the transport updates the bar
 * lengths, the reported latency and, when the grid position wraps, the tap targets and delays.
 * Ramps, tap delays and lastGridFraction carry over between blocks, so frames must be fed in order
 * through one engine.
 */
#include "ReferenceEngine.h"

#include <cmath>
#include <limits>

namespace velquor::testing
{
namespace
{
// Truncates toward zero but saturates: NaN gives 0 and anything at or past the int range gives its
// end, e.g. 24000.9 gives 24000 and 1e300 gives INT_MAX.
int saturatingTrunc (double value)
{
    if (std::isnan (value))
        return 0;
    if (value <= static_cast<double> (std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= static_cast<double> (std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int> (value);
}

// fmax and fmin return the non-NaN operand, so a NaN input comes out as the lower bound.
float limit (float value, float lower, float upper)
{
    return std::fmin (std::fmax (value, lower), upper);
}

// Example: 0.5 gives 3 and 1/6 gives 1.
int selectedChoice (float offsetValue)
{
    return static_cast<int> (std::roundf (6.0f * offsetValue)); // seven choices
}
} // namespace

juce::AudioPlayHead::PositionInfo Transport::toPositionInfo() const
{
    juce::AudioPlayHead::PositionInfo info;
    // Absent fields stay unset; the denominator is always 4 and playing always true.
    if (bpm)
        info.setBpm (*bpm);
    if (numerator)
        info.setTimeSignature (juce::AudioPlayHead::TimeSignature{*numerator, 4});
    if (ppqPosition)
        info.setPpqPosition (*ppqPosition);
    info.setIsRecording (isRecording);
    info.setIsPlaying (true);
    return info;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    if (!transport.hasPosition)
        return {};
    return transport.toPositionInfo();
}

ReferenceEngine::ReferenceEngine() : ringLeft (ringSize, 0.0f), ringRight (ringSize, 0.0f) {}

void ReferenceEngine::processBlock (float* left, float* right, int numFrames, const Transport& transport,
                                    double hostSampleRate, float offsetValue, float crossfadeValue)
{
    juce::ScopedNoDenormals noDenormals; // the driver runs every frame with denormals flushed
    for (int frame = 0; frame < numFrames; ++frame)
    {
        float l = limit (left[frame], -30.0f, 20.0f);
        float r = limit (right[frame], -20.0f, 20.0f);
        processFrame (l, r, transport, hostSampleRate, offsetValue, crossfadeValue);
        left[frame] = l;
        right[frame] = r;
    }
}

void ReferenceEngine::processFrame (float& left, float& right, const Transport& transport,
                                    double hostSampleRate, float offsetValue, float crossfadeValue)
{
    // The mask wraps only when ringSize is a power of two; the newest frame sits at writeIndex, so
    // a delay of 0 reads this frame's input.
    writeIndex = (writeIndex + 1) & (ringSize - 1);
    ringLeft[static_cast<std::size_t> (writeIndex)] = left;
    ringRight[static_cast<std::size_t> (writeIndex)] = right;

    float outLeft = 0.0f;
    float outRight = 0.0f;
    for (int k = 0; k < numTaps; ++k)
    {
        auto& ramp = ramps[static_cast<std::size_t> (k)];
        // Linear ramp toward the target, clamped so it never overshoots; taps under 0.001 or with
        // a negative delay add nothing.
        if (ramp.current > ramp.target)
        {
            ramp.current -= ramp.rate;
            if (ramp.current < ramp.target)
                ramp.current = ramp.target;
        }
        else if (ramp.current < ramp.target)
        {
            ramp.current += ramp.rate;
            if (ramp.current > ramp.target)
                ramp.current = ramp.target;
        }

        const int delay = tapDelays[static_cast<std::size_t> (k)];
        if (delay >= 0 && ramp.current > 0.001f)
        {
            const auto p = static_cast<std::size_t> ((writeIndex - delay) & (ringSize - 1));
            const float g = std::sqrt (ramp.current);
            outLeft += g * ringLeft[p];
            outRight += g * ringRight[p];
        }
    }
    left = outLeft;
    right = outRight;

    // Without a usable position the mix above still happens, but lengths, latency, grid state and
    // lastGridFraction keep their previous values.
    if (!transport.hasPlayHead || !transport.hasPosition)
        return;

    const double bpm = transport.bpm.value_or (120.0);
    const int numerator = transport.numerator.value_or (4);
    const double ppq = transport.ppqPosition.value_or (0.0);
    if (!(bpm > 0.0) || !std::isfinite (bpm) || numerator <= 0 || !std::isfinite (ppq))
        return;

    if (hostSampleRate > 999.0 && hostSampleRate < 10000000001.0)
        currentSampleRate = hostSampleRate;

    // Example at 120 bpm, 48000 Hz, numerator 4: q = 2, samplesPerBar = 24000, samplesPerBeat =
    // 6000, so the taps below become 0, 12000, 18000, 24000, 30000, 36000 and 48000.
    const double q = bpm * 0.016666666666666666;
    const float rate = static_cast<float> (1 * currentSampleRate);
    samplesPerBar = static_cast<double> (rate) / q;
    samplesPerBeat = samplesPerBar / numerator;
    samplesPerBarWhole = saturatingTrunc (samplesPerBar);

    reportedLatency = transport.isRecording ? 0 : std::max (0, samplesPerBarWhole);

    crossfadeSeconds = std::exp (crossfadeValue * 7.6008525f - 9.21024f);

    // f is the fractional part of the grid position; the crossfade term pushes the wrap earlier in
    // ppq. Only when f falls, meaning a grid line was crossed, are the selected tap and new delays
    // latched.
    const double d = static_cast<double> (crossfadeSeconds) * q + numerator * ppq;
    const double f = d - std::floor (d);
    if (!std::isfinite (f))
        return;

    if (f < lastGridFraction)
    {
        const int selected = selectedChoice (offsetValue);
        for (int k = 0; k < numTaps; ++k)
        {
            auto& ramp = ramps[static_cast<std::size_t> (k)];
            ramp.target = k == selected ? 1.0f : 0.0f;
            // Each ramp covers its remaining distance in crossfadeSeconds * rate frames, whatever
            // its current value.
            ramp.rate = std::fabs (ramp.target - ramp.current) / (crossfadeSeconds * rate);
        }
        const double w = samplesPerBarWhole;
        tapDelays[0] = std::max (0, saturatingTrunc (w - samplesPerBar));
        tapDelays[1] = std::max (0, saturatingTrunc (w - 2.0 * samplesPerBeat));
        tapDelays[2] = std::max (0, saturatingTrunc (w - samplesPerBeat));
        tapDelays[3] = std::max (0, samplesPerBarWhole);
        tapDelays[4] = std::max (0, saturatingTrunc (w + samplesPerBeat));
        tapDelays[5] = std::max (0, saturatingTrunc (w + 2.0 * samplesPerBeat));
        tapDelays[6] = std::max (0, saturatingTrunc (w + samplesPerBar));
    }
    lastGridFraction = f;
}
} // namespace velquor::testing
