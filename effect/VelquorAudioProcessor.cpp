#include "VelquorAudioProcessor.h"

#include "PluginIdentity.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <limits>

namespace
{
// The crossfade parameter's range, 0.00010001 s to 0.20001 s, mapped exponentially:
// ln(0.20001) - ln(0.00010001) and -ln(0.00010001), rounded to single precision.
constexpr float crossfadeMinimumSeconds = 0.00010001f;
constexpr float crossfadeMaximumSeconds = 0.20001f;
constexpr float crossfadeLogSpan = 7.6008525f;
constexpr float crossfadeLogOffset = 9.21024f;

constexpr float defaultCrossfade = 0.31f; // 0.0010553 s
constexpr int defaultOffsetIndex = 3;     // "now"

// JUCE's sample rate is taken only when it is plausible.
constexpr double lowestSampleRate = 999.0;
constexpr double highestSampleRate = 10000000001.0;

constexpr double minutesPerSecond = 0.016666666666666666; // the double nearest to 1/60

// A ramp at or below this value is silent and costs no ring read (-30 dB of gain).
constexpr float audibleRampValue = 0.001f;

/** Moves the ramp's value one rate towards its target, never past it. */
void stepTowardsTarget (TapRamp& ramp)
{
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
}

/** Whether the tap is read into this frame's sum. */
bool isAudible (const TapRamp& ramp, int delay)
{
    return delay >= 0 && ramp.current > audibleRampValue;
}

/** A settled, silent tap stays so until the next retarget: stepping it changes nothing. */
bool isSettledAndSilent (const TapRamp& ramp, int delay)
{
    return ramp.current == ramp.target && !isAudible (ramp, delay);
}

/** Truncation toward zero that saturates instead of overflowing; not-a-number gives 0. */
int truncateToInt (double value)
{
    if (std::isnan (value))
        return 0;
    constexpr double lowest = std::numeric_limits<int>::min();
    constexpr double highest = std::numeric_limits<int>::max();
    return static_cast<int> (std::clamp (value, lowest, highest));
}

template <typename Value> auto bitsOf (Value value)
{
    using Bits = std::conditional_t<sizeof (Value) == 8, std::uint64_t, std::uint32_t>;
    Bits bits;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}

/** x - floor (x), exactly; cheaper than floor where the target has no rounding instruction.
    Not for -0.0, which the grid position never is (its crossfade term is above zero). */
double fractionalPart (double x)
{
    constexpr double allIntegersAbove = 4503599627370496.0; // 2^52: no fraction from here on
    if (!(std::fabs (x) < allIntegersAbove))
        return x - std::floor (x);
    auto whole = static_cast<double> (static_cast<long long> (x));
    if (whole > x)
        whole -= 1.0;
    return x - whole;
}

std::vector<std::string> makeOffsetChoices()
{
    return {"-1 bar", "-2 beats", "-1 beat", "now", "+1 beat", "+2 beats", "+1 bar"};
}
} // namespace

VelquorAudioProcessor::VelquorAudioProcessor()
    : AudioProcessorVelquor (BusesProperties()
                                 .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                 .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    ringLeft.reset (new float[ringSize]);
    ringRight.reset (new float[ringSize]);
    std::fill_n (ringLeft.get(), ringSize, 0.0f);
    std::fill_n (ringRight.get(), ringSize, 0.0f);

    offsetChoices = makeOffsetChoices();

    timeOffset =
        new juce::AudioParameterFloatVelquor ("offset", "Time offset", 0.0f, 1.0f, defaultOffsetIndex,
                                              offsetChoices, static_cast<int> (offsetChoices.size()));
    addParameter (timeOffset);

    crossfade = new juce::AudioParameterFloatVelquor ("xfade", "Crossfade", crossfadeMinimumSeconds,
                                                      crossfadeMaximumSeconds, defaultCrossfade,
                                                      juce::DisplayMode::timeSpan, "s");
    addParameter (crossfade);

    refreshActiveTaps();
}

VelquorAudioProcessor::~VelquorAudioProcessor() = default;

const juce::String VelquorAudioProcessor::getName() const
{
    return velquor::identity::productName;
}

// Activation must not disturb the ring, the taps or the grid, nor request a control update.
void VelquorAudioProcessor::prepareToPlay (double, int) {}
void VelquorAudioProcessor::releaseResources() {}

double VelquorAudioProcessor::getTailLengthSeconds() const
{
    return 0.0;
}

bool VelquorAudioProcessor::acceptsMidi() const
{
    return false;
}

bool VelquorAudioProcessor::producesMidi() const
{
    return false;
}

bool VelquorAudioProcessor::isMidiEffect() const
{
    return false;
}

// The effect has a single unnamed program; the framework's program list is never used.
int VelquorAudioProcessor::getNumPrograms()
{
    return 1;
}

int VelquorAudioProcessor::getCurrentProgram()
{
    return 0;
}

void VelquorAudioProcessor::setCurrentProgram (int) {}

const juce::String VelquorAudioProcessor::getProgramName (int)
{
    return {};
}

void VelquorAudioProcessor::changeProgramName (int, const juce::String&) {}

bool VelquorAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    if (output != juce::AudioChannelSet::mono() && output != juce::AudioChannelSet::stereo())
        return false;
    return layouts.getMainInputChannelSet() == output;
}

// Both parameters are read on every frame; nothing is derived at control rate.
void VelquorAudioProcessor::updateControls() {}

VelquorAudioProcessor::EngineView VelquorAudioProcessor::engine() const noexcept
{
    return {ringLeft.get(), ringRight.get(),    tapDelays,        tapRamps,
            writeIndex,     samplesPerBarWhole, crossfadeSeconds, samplesPerBar,
            samplesPerBeat, lastGridFraction,   currentSampleRate};
}

void VelquorAudioProcessor::setEngineState (const EngineState& state)
{
    std::copy (state.tapDelays.begin(), state.tapDelays.end(), tapDelays);
    std::copy (state.tapRamps.begin(), state.tapRamps.end(), tapRamps);
    writeIndex = state.writeIndex & ringMask;
    lastGridFraction = state.lastGridFraction;

    refreshActiveTaps();
    lastFrameKey = {};
}

// The steps of a frame are forced inline: as calls they would cost a tenth of the frame.
juce::StereoSample VelquorAudioProcessor::processSample (juce::StereoSample input)
{
    const auto output = writeRingAndSumTaps (input);
    Transport transport;
    if (readTransport (transport))
        followTransport (transport);
    return output;
}

forcedinline juce::StereoSample VelquorAudioProcessor::writeRingAndSumTaps (juce::StereoSample input)
{
    float* const left = ringLeft.get();
    float* const right = ringRight.get();

    writeIndex = (writeIndex + 1) & ringMask;
    left[writeIndex] = input.left;
    right[writeIndex] = input.right;

    float outLeft = 0.0f;
    float outRight = 0.0f;
    bool someTapWentQuiet = false;
    for (int index = 0; index < numActiveTaps; ++index)
    {
        const int tap = activeTaps[index];
        auto& ramp = tapRamps[tap];
        stepTowardsTarget (ramp);

        if (isAudible (ramp, tapDelays[tap]))
        {
            const int position = (writeIndex - tapDelays[tap]) & ringMask;
            const float gain = std::sqrt (ramp.current);
            outLeft += gain * left[position];
            outRight += gain * right[position];
        }
        else if (isSettledAndSilent (ramp, tapDelays[tap]))
        {
            someTapWentQuiet = true;
        }
    }
    if (someTapWentQuiet)
        refreshActiveTaps();

    return {outLeft, outRight};
}

forcedinline bool VelquorAudioProcessor::readTransport (Transport& transport) const
{
    auto* hostPlayHead = getPlayHead();
    if (hostPlayHead == nullptr)
        return false;

    const auto position = hostPlayHead->getPosition();
    if (!position.hasValue())
        return false;

    // Where the host supplies nothing the transport reads as 120 bpm, 4/4, position 0, not recording.
    transport = {position->getBpm().orFallback (120.0),
                 position->getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature{}).numerator,
                 position->getPpqPosition().orFallback (0.0), position->getIsRecording()};

    // A transport without a usable tempo, numerator or position is treated like no position.
    return transport.bpm > 0.0 && std::isfinite (transport.bpm) && transport.numerator > 0 &&
           std::isfinite (transport.ppqPosition);
}

forcedinline void VelquorAudioProcessor::followTransport (const Transport& transport)
{
    const double hostRate = getSampleRate();
    const float crossfadeValue = crossfade->get();
    const FrameKey key{bitsOf (transport.ppqPosition), bitsOf (transport.bpm), bitsOf (hostRate),
                       bitsOf (crossfadeValue), transport.numerator};
    if (key == lastFrameKey) // nothing else can change: see lastFrameKey
    {
        setLatencySamples (transport.isRecording ? 0 : latencyWhilePlaying);
        return;
    }
    lastFrameKey = key;

    const double quartersPerSecond = transport.bpm * minutesPerSecond;
    updateTempoValues (quartersPerSecond, transport.numerator, hostRate);
    setLatencySamples (transport.isRecording ? 0 : latencyWhilePlaying);

    const double gridFraction = updateCrossfadeAndGrid (crossfadeValue, quartersPerSecond,
                                                        transport.numerator, transport.ppqPosition);

    // A position so large that the grid position overflows leaves the grid where it was, so that
    // retargets resume with the next usable position.
    if (!std::isfinite (gridFraction))
        return;

    if (gridFraction < lastGridFraction)
        retarget();
    lastGridFraction = gridFraction;
}

void VelquorAudioProcessor::updateTempoValues (double quartersPerSecond, int numerator, double hostRate)
{
    if (hostRate > lowestSampleRate && hostRate < highestSampleRate)
        currentSampleRate = hostRate;

    processingRate = static_cast<float> (oversamplingFactor * currentSampleRate);
    samplesPerBar = static_cast<double> (processingRate) / quartersPerSecond;
    samplesPerBeat = samplesPerBar / numerator;
    samplesPerBarWhole = truncateToInt (samplesPerBar);
    latencyWhilePlaying = std::max (0, samplesPerBarWhole);
}

double VelquorAudioProcessor::updateCrossfadeAndGrid (float crossfadeValue, double quartersPerSecond,
                                                      int numerator, double ppqPosition)
{
    crossfadeSeconds = std::exp (crossfadeValue * crossfadeLogSpan - crossfadeLogOffset);

    // The position in the engine's beats plus the crossfade time in quarter notes: each grid line
    // is passed a little ahead of its beat.
    const double grid = static_cast<double> (crossfadeSeconds) * quartersPerSecond + numerator * ppqPosition;
    return fractionalPart (grid);
}

void VelquorAudioProcessor::retarget()
{
    const int selected = timeOffset->getCurrentIndex();
    const float crossfadeFrames = crossfadeSeconds * processingRate;

    for (int tap = 0; tap < numTaps; ++tap)
    {
        auto& ramp = tapRamps[tap];
        ramp.target = tap == selected ? 1.0f : 0.0f;
        ramp.rate = std::fabs (ramp.target - ramp.current) / crossfadeFrames;
    }

    const double whole = samplesPerBarWhole;
    tapDelays[0] = std::max (0, truncateToInt (whole - samplesPerBar));
    tapDelays[1] = std::max (0, truncateToInt (whole - 2.0 * samplesPerBeat));
    tapDelays[2] = std::max (0, truncateToInt (whole - samplesPerBeat));
    tapDelays[3] = std::max (0, samplesPerBarWhole);
    tapDelays[4] = std::max (0, truncateToInt (whole + samplesPerBeat));
    tapDelays[5] = std::max (0, truncateToInt (whole + 2.0 * samplesPerBeat));
    tapDelays[6] = std::max (0, truncateToInt (whole + samplesPerBar));

    refreshActiveTaps();
}

void VelquorAudioProcessor::refreshActiveTaps()
{
    numActiveTaps = 0;
    for (int tap = 0; tap < numTaps; ++tap)
        if (!isSettledAndSilent (tapRamps[tap], tapDelays[tap]))
            activeTaps[numActiveTaps++] = tap;
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelquorAudioProcessor();
}
