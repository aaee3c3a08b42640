#include "StateLoadChecker.h"

#include "framework/PlatformInfo.h"
#include "framework/StateText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <vector>

namespace velquor::testing
{
namespace
{
/** Sets a parameter as a host's state load does, without notifying anyone. */
void setNormalised (juce::AudioProcessorParameter& parameter, float value)
{
    parameter.setValue (value);
}

constexpr std::uint32_t stateMagic = 0x21324356; // JUCE's binary XML header

// The writer keeps four decimals, so one round trip may move a value by half a step.
constexpr float savedValueTolerance = 0.00005f + 1.0e-6f;

using SettingsMap = std::map<juce::String, juce::String>;

const char* const saveTimeKeys[] = {"plugin", "pluginversion", "date_modified",
                                    "daw",    "samplerate",    "username"};

std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

juce::String describe (const SettingsMap& map)
{
    juce::String text;
    for (const auto& [key, value] : map)
        text << "[" << key << "=" << value << "]";
    return text;
}

/** What an accepted document should leave, read straight from its attributes. */
struct ExpectedLoad
{
    std::vector<float> parameters;
    SettingsMap settings;
};

ExpectedLoad expectedFromDocument (const juce::XmlElement& xml, juce::AudioProcessor& processor,
                                   const std::vector<float>& before)
{
    ExpectedLoad expected{before, {}};
    const auto& parameters = processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
    {
        auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        if (withID == nullptr)
            continue;
        for (int attribute = 0; attribute < xml.getNumAttributes(); ++attribute)
        {
            if (xml.getAttributeName (attribute) == withID->paramID)
            {
                const auto value = static_cast<float> (xml.getAttributeValue (attribute).getDoubleValue());
                expected.parameters[static_cast<std::size_t> (index)] =
                    std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
                break;
            }
        }
    }
    for (int attribute = 0; attribute < xml.getNumAttributes(); ++attribute)
    {
        const auto name = xml.getAttributeName (attribute);
        const auto value = xml.getAttributeValue (attribute);
        if (name.isNotEmpty() && value.isNotEmpty())
            expected.settings[name] = value;
    }
    return expected;
}

bool isParameterID (juce::AudioProcessor& processor, const juce::String& key)
{
    for (auto* parameter : processor.getParameters())
        if (auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            if (withID->paramID == key)
                return true;
    return false;
}

bool isSaveTimeKey (const juce::String& key)
{
    for (const auto* saveTimeKey : saveTimeKeys)
        if (key == saveTimeKey)
            return true;
    return false;
}
} // namespace

StateLoadChecker::StateLoadChecker()
    : loaded (std::make_unique<VelquorAudioProcessor>()), reloaded (std::make_unique<VelquorAudioProcessor>())
{
    // A fixed clock: two saves a second apart would otherwise differ in "date_modified".
    velquor::PlatformInfo::Overrides overrides;
    overrides.currentTime = [] { return std::time_t{1700000000}; };
    velquor::PlatformInfo::setOverrides (overrides);
}

StateLoadChecker::~StateLoadChecker() = default;

juce::MemoryBlock StateLoadChecker::wrapAsStateBlock (const void* text, std::size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (stateMagic));
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

bool StateLoadChecker::hasStateMagic (const void* data, std::size_t size)
{
    return size >= sizeof (std::uint32_t) && juce::ByteOrder::littleEndianInt (data) == stateMagic;
}

void StateLoadChecker::loadBaseline (VelquorAudioProcessor& processor) const
{
    // Values no default has and a carried entry: a load that leaks through shows up.
    setNormalised (*processor.timeOffset, 5.0f / 6.0f);
    setNormalised (*processor.crossfade, 0.123f);
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.timeOffset && parameter != processor.crossfade)
            parameter->setValue (0.0f);
    processor.settingsMap = {{"Carried", "from an earlier build"}, {"plugin", "Velquor Kestran"}};
}

std::string StateLoadChecker::check (const void* data, std::size_t size)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return {};

    std::ostringstream failure;
    auto& processor = *loaded;
    loadBaseline (processor);
    const auto before = parameterValues (processor);
    const auto mapBefore = processor.settingsMap;

    processor.needsControlUpdate = false;
    processor.setStateInformation (data, static_cast<int> (size));
    const auto after = parameterValues (processor);
    const auto& mapAfter = processor.settingsMap;

    if (!processor.needsControlUpdate.load())
        failure << "a load did not request a control update\n";

    for (std::size_t index = 0; index < after.size(); ++index)
        if (!(after[index] >= 0.0f && after[index] <= 1.0f))
            failure << "parameter " << index << " left the range 0..1: " << after[index] << "\n";

    for (const auto& [key, value] : mapAfter)
        if (key.isEmpty() || value.isEmpty())
            failure << "settings map holds an empty key or value: [" << key << "=" << value << "]\n";

    // A text that JUCE's parser cannot read safely is no document.
    std::unique_ptr<juce::XmlElement> xml;
    if (data != nullptr && velquor::StateText::isSafeToParse (data, static_cast<int> (size)))
        xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    const bool accepted = xml != nullptr && xml->hasTagName ("settings");

    if (!accepted)
    {
        for (std::size_t index = 0; index < after.size(); ++index)
            if (!sameBits (after[index], before[index]))
                failure << "a rejected block changed parameter " << index << " from " << before[index]
                        << " to " << after[index] << "\n";
        if (mapAfter != mapBefore)
            failure << "a rejected block changed the settings map to " << describe (mapAfter) << "\n";
        return failure.str();
    }

    const auto expected = expectedFromDocument (*xml, processor, before);
    for (std::size_t index = 0; index < after.size(); ++index)
        if (!(after[index] == expected.parameters[index])) // JUCE's range turns -0 into +0
            failure << "parameter " << index << " loaded as " << after[index] << " instead of "
                    << expected.parameters[index] << "\n";
    if (mapAfter != expected.settings)
        failure << "settings map " << describe (mapAfter) << " instead of " << describe (expected.settings)
                << "\n";

    // Save what was loaded and load it into a second instance: nothing may get lost.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    loadBaseline (*reloaded);
    reloaded->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto roundTrip = parameterValues (*reloaded);
    const auto roundTripMap = reloaded->settingsMap;
    for (std::size_t index = 0; index < after.size(); ++index)
        if (!(std::fabs (roundTrip[index] - after[index]) <= savedValueTolerance))
            failure << "parameter " << index << " came back from a save as " << roundTrip[index]
                    << " instead of " << after[index] << "\n";

    for (const auto& [key, value] : expected.settings)
    {
        if (isParameterID (processor, key) || isSaveTimeKey (key))
            continue;
        const auto found = roundTripMap.find (key);
        if (found == roundTripMap.end() || found->second != value)
            failure << "carried entry [" << key << "=" << value << "] was lost in a save\n";
    }

    // A state written by this build is already in saved form: another round trip is exact.
    juce::MemoryBlock savedAgain;
    reloaded->getStateInformation (savedAgain);
    loadBaseline (processor);
    processor.setStateInformation (savedAgain.getData(), static_cast<int> (savedAgain.getSize()));
    const auto secondTrip = parameterValues (processor);
    for (std::size_t index = 0; index < after.size(); ++index)
        if (!sameBits (secondTrip[index], roundTrip[index]))
            failure << "parameter " << index << " drifted on a second round trip: " << roundTrip[index]
                    << " then " << secondTrip[index] << "\n";
    if (processor.settingsMap != roundTripMap)
        failure << "settings map drifted on a second round trip: " << describe (roundTripMap) << " then "
                << describe (processor.settingsMap) << "\n";

    return failure.str();
}
} // namespace velquor::testing
