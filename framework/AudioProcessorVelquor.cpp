/*
 * Turns JUCE's block callback into per-frame work: processBlock clears outputs that have no input,
 * calls prepareBlock, then picks one of four runFrames instantiations by channel layout. Each
 * frame is limited, may trigger updateControls(), and passes through processSample(). Saved state
 * is one "settings" element whose attributes hold each parameter's normalised value plus the
 * settingsMap entries, which every save refreshes. Loading restores the parameters, rebuilds
 * settingsMap from every attribute and raises needsControlUpdate. A program is a text of
 * attributes that setCurrentProgram wraps in a settings document and loads through
 * setStateInformation.
 */
#include "AudioProcessorVelquor.h"

#include "PlatformInfo.h"
#include "StateText.h"
#include "PluginIdentity.h"

#include <charconv>
#include <cmath>
#include <ctime>
#include <sstream>

namespace juce
{
namespace
{
// Input limits of the frame driver; the left (and mono) channel may swing further negative.
constexpr float leftLowerLimit = -30.0f;
constexpr float rightLowerLimit = -20.0f;
constexpr float upperLimit = 20.0f;

/** Clamps to [lower, upper]; not-a-number comes out as the lower bound.
    The same result as fmin (fmax (value, lower), upper); written so that it compiles to one
    maximum and one minimum instruction instead of two library calls per sample. */
inline float limitSample (float value, float lower, float upper) noexcept
{
    // A NaN fails the comparison and takes the lower bound; with the left limits, 25 gives 20 and
    // -40 gives -30.
    const float atLeastLower = value > lower ? value : lower;
    return atLeastLower < upper ? atLeastLower : upper;
}

/** Four decimals with a point, whatever the C locale of the host. */
String formatNormalisedValue (double value)
{
    char text[64];
    // One byte is held back so the terminator written at result.ptr stays in the array; 0.5
    // becomes "0.5000".
    const auto result = std::to_chars (text, text + sizeof (text) - 1, value, std::chars_format::fixed, 4);
    *result.ptr = 0;
    return String (text);
}

String currentUtcTimeText()
{
    const std::time_t now = velquor::PlatformInfo::currentTime();
    std::tm calendar{};
#if defined(_WIN32)
    const bool known = gmtime_s (&calendar, &now) == 0;
#else
    const bool known = gmtime_r (&now, &calendar) != nullptr;
#endif
    if (!known)
        return {};

    char text[30]; // twenty characters of "%FT%TZ" plus room to spare
    // strftime returns 0 when the text does not fit, and that also gives an empty string.
    if (std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%SZ", &calendar) == 0)
        return {};
    return String (text);
}

int sampleRateAsInt (double sampleRate)
{
    // Truncated toward zero; rates that no int can hold read as 0.
    if (!(sampleRate > -2147483649.0 && sampleRate < 2147483648.0))
        return 0;
    return static_cast<int> (sampleRate);
}
/** The frame loop for one channel layout, so that no layout test runs per frame. */
template <bool stereoIn, bool stereoOut>
void runFrames (AudioProcessorVelquor& processor, float* channel0, float* channel1, int numFrames)
{
    for (int frame = 0; frame < numFrames; ++frame)
    {
        const float left = limitSample (channel0[frame], leftLowerLimit, upperLimit);
        // A mono input feeds its limited left sample to both sides, so right is held to the left
        // lower limit as well.
        const float right = stereoIn ? limitSample (channel1[frame], rightLowerLimit, upperLimit) : left;

        // A mask works as the wrap because controlPeriod is a power of two: 65535 + 1 masks to 0,
        // so updateControls() runs once per 65536 frames even without a request.
        processor.controlCounter =
            (processor.controlCounter + 1) & (AudioProcessorVelquor::controlPeriod - 1);

        if (processor.controlCounter == 0 || processor.needsControlUpdate.load (std::memory_order_relaxed))
        {
            // Cleared before the call, so a request raised inside updateControls() survives.
            processor.needsControlUpdate.store (false, std::memory_order_relaxed);
            processor.updateControls();
        }

        const StereoSample output = processor.processSample (StereoSample{left, right});

        channel0[frame] = output.left;
        // With a mono output the right result is dropped.
        if (stereoOut)
            channel1[frame] = output.right;
    }
}
} // namespace

AudioProcessorVelquor::AudioProcessorVelquor (const BusesProperties& buses) : AudioProcessor (buses) {}

AudioProcessorVelquor::~AudioProcessorVelquor() = default;

void AudioProcessorVelquor::prepareToPlay (double, int)
{
    needsControlUpdate = true;
}

void AudioProcessorVelquor::releaseResources() {}

void AudioProcessorVelquor::prepareBlock (AudioBuffer<float>&, int) {}

void AudioProcessorVelquor::processBlock (AudioBuffer<float>& buffer, MidiBuffer&)
{
    ScopedNoDenormals noDenormals;

    const int numInputs = getTotalNumInputChannels();
    const int numOutputs = getTotalNumOutputChannels();
    const int numFrames = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();

    // Outputs beyond the inputs are silenced before prepareBlock sees the buffer; with one input
    // and two outputs, channel 1 is cleared.
    for (int channel = numInputs; channel < jmin (numOutputs, numChannels); ++channel)
        buffer.clear (channel, 0, numFrames);

    prepareBlock (buffer, numFrames);

    // Tested after prepareBlock, so that hook runs even for an empty block.
    if (numChannels == 0 || numFrames <= 0)
        return;

    float* const channel0 = buffer.getWritePointer (0);
    const bool stereoIn = numInputs >= 2 && numChannels >= 2;
    const bool stereoOut = numOutputs >= 2 && numChannels >= 2;
    // Left null only in the mono-to-mono case, whose loop never reads it.
    float* const channel1 = (stereoIn || stereoOut) ? buffer.getWritePointer (1) : nullptr;

    if (stereoIn && stereoOut)
        runFrames<true, true> (*this, channel0, channel1, numFrames);
    else if (stereoIn)
        runFrames<true, false> (*this, channel0, channel1, numFrames);
    else if (stereoOut)
        runFrames<false, true> (*this, channel0, channel1, numFrames);
    else
        runFrames<false, false> (*this, channel0, channel1, numFrames);
}

//==============================================================================
void AudioProcessorVelquor::setSetting (String key, String value)
{
    settingsMap[key] = value;
}

std::vector<std::string> AudioProcessorVelquor::splitPathComponents (const std::string& path) const
{
    std::vector<std::string> pieces;
    std::istringstream stream (path);
    std::string piece;
    while (std::getline (stream, piece, '/'))
        pieces.push_back (piece);
    return pieces;
}

String AudioProcessorVelquor::hostApplicationTail() const
{
    // Backslashes become slashes so Windows paths split the same way.
    const auto path = velquor::PlatformInfo::hostApplicationPath().replace ("\\", "/");
    const auto pieces = splitPathComponents (path.toStdString());
    const int n = static_cast<int> (pieces.size());
    // Keeps the second half of the pieces and never the first: "/usr/bin/host" splits into "",
    // "usr", "bin", "host", so n is 4, start is 2 and the tail is "bin/host"; one piece or none
    // gives an empty tail.
    const int start = jmax (1, jmin (n / 2, n - 1));

    String tail;
    for (int index = start; index < n; ++index)
    {
        if (index > start)
            tail << "/";
        tail << String::fromUTF8 (pieces[static_cast<std::size_t> (index)].c_str());
    }
    return tail;
}

void AudioProcessorVelquor::getStateInformation (MemoryBlock& destData)
{
    XmlElement xml ("settings");

    // These entries are rewritten on every save, so the state records the latest save's time, host
    // and user.
    setSetting ("plugin", velquor::identity::productName);
    setSetting ("pluginversion", String (velquor::identity::buildNumber));
    setSetting ("date_modified", currentUtcTimeText());
    setSetting ("daw", hostApplicationTail());
    setSetting ("samplerate", String (sampleRateAsInt (getSampleRate())));
    setSetting ("username", velquor::PlatformInfo::logonName());

    for (auto* parameter : getParameters())
    {
        if (auto* withID = dynamic_cast<AudioProcessorParameterWithID*> (parameter))
        {
            xml.setAttribute (withID->paramID,
                              formatNormalisedValue (static_cast<double> (withID->getValue())));
            // Dropped so that a parameter ID that setStateInformation put into the map cannot
            // overwrite the live value in the second loop.
            settingsMap.erase (withID->paramID);
        }
    }

    for (const auto& [key, value] : settingsMap)
        xml.setAttribute (key, value);

    copyXmlToBinary (xml, destData);
}

void AudioProcessorVelquor::setStateInformation (const void* data, int sizeInBytes)
{
    std::unique_ptr<XmlElement> xml;
    // The block is screened before JUCE parses it; a refused block leaves xml null and nothing is
    // restored.
    if (data != nullptr && velquor::StateText::isSafeToParse (data, sizeInBytes))
        xml = getXmlFromBinary (data, sizeInBytes);

    if (xml != nullptr && xml->hasTagName ("settings"))
    {
        for (auto* parameter : getParameters())
        {
            auto* withID = dynamic_cast<AudioProcessorParameterWithID*> (parameter);
            if (withID == nullptr)
                continue;

            // A parameter missing from the state keeps its current value.
            double value = withID->getValue();
            for (int index = 0; index < xml->getNumAttributes(); ++index)
            {
                if (xml->getAttributeName (index) == withID->paramID)
                {
                    value = xml->getAttributeValue (index).getDoubleValue();
                    break;
                }
            }

            // Clamped to 0..1: 1.3 becomes 1, and a NaN comes out of fmax as 0.
            const float clamped = std::fmin (std::fmax (static_cast<float> (value), 0.0f), 1.0f);
            withID->setValue (clamped);
        }

        // Every attribute with a non-empty name and value goes into the map, parameter IDs
        // included.
        settingsMap.clear();
        for (int index = 0; index < xml->getNumAttributes(); ++index)
        {
            const auto name = xml->getAttributeName (index);
            const auto value = xml->getAttributeValue (index);
            if (name.isNotEmpty() && value.isNotEmpty())
                settingsMap[name] = value;
        }
    }

    // Raised even when the data was refused, so controls are recomputed after any load attempt.
    needsControlUpdate = true;
}

//==============================================================================
void AudioProcessorVelquor::ensureDefaultProgram()
{
    // Keeps at least one program; the placeholder has an empty attribute text.
    if (programs.empty())
        programs.emplace_back ("Default", String());
}

int AudioProcessorVelquor::getNumPrograms()
{
    ensureDefaultProgram();
    return static_cast<int> (programs.size());
}

int AudioProcessorVelquor::getCurrentProgram()
{
    return currentProgram;
}

void AudioProcessorVelquor::setCurrentProgram (int index)
{
    // Stored even when nothing is loaded below, so the host reads back the index it set.
    currentProgram = index;

    // No load while an update is pending, which covers the time before the first frame after
    // construction, prepareToPlay or a state load.
    if (needsControlUpdate.load())
        return;
    if (getNumPrograms() <= 1)
        return;
    if (index == lastLoadedProgram)
        return;
    if (index < 0 || index >= static_cast<int> (programs.size()))
        return;

    lastLoadedProgram = index;

    // A program's text is pasted in as attributes: the text gain="0.5000" gives <settings
    // gain="0.5000" />.
    const String text = String ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <settings ") +
                        programs[static_cast<std::size_t> (index)].second + " />";

    auto element = XmlDocument (text).getDocumentElement();
    // lastLoadedProgram is already set, so an unparsable program is not tried again when
    // reselected.
    if (element == nullptr)
        return;

    // Turned into JUCE's binary form so the program takes the same screened path as host state,
    // including the control-update request.
    copyXmlToBinary (*element, programStateBlock);
    setStateInformation (programStateBlock.getData(), static_cast<int> (programStateBlock.getSize()));
}

const String AudioProcessorVelquor::getProgramName (int index)
{
    ensureDefaultProgram();
    if (index < 0 || index >= static_cast<int> (programs.size()))
        return {};
    return programs[static_cast<std::size_t> (index)].first;
}

void AudioProcessorVelquor::changeProgramName (int, const String&)
{
    // Names never change; the call only makes sure the default list exists.
    ensureDefaultProgram();
}
} // namespace juce
