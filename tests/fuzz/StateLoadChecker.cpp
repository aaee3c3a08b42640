/*
 * Checks that one saved state block, loaded into a real effect instance, leaves exactly what a
 * host expects. The two-argument check() takes its verdict from a plain reading of the document
 * text. When that gives none, it uses the project's filter together with JUCE's parser. The
 * three-argument check() resets the `loaded` instance to a fixed baseline, loads the block, and
 * compares the result with the baseline (refused) or with values read from the parsed attributes
 * (accepted). After an accepted load, checkRoundTrips() saves back and forth between `loaded` and
 * `reloaded`. It calls loadBaseline() before every load so that leftovers from an earlier step
 * cannot hide a fault.
 */
#include "StateLoadChecker.h"

#include "PlainDocument.h"

#include "framework/PlatformInfo.h"
#include "framework/StateText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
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

// documentText() and hasStateMagic() compare this with the first four bytes read little-endian,
// and wrapAsStateBlock() writes it through MemoryOutputStream::writeInt, which also writes
// little-endian.
constexpr std::uint32_t stateMagic = 0x21324356; // JUCE's binary XML header

// The writer keeps four decimals, so one round trip may move a value by half a step.
constexpr float savedValueTolerance = 0.00005f + 1.0e-6f;

using SettingsMap = std::map<juce::String, juce::String>;

// checkRoundTrips() does not require entries under these keys to come back unchanged from a save.
const char* const saveTimeKeys[] = {"plugin", "pluginversion", "date_modified",
                                    "daw",    "samplerate",    "username"};

// The values follow getParameters() order, so an index means the same parameter in `loaded` and
// `reloaded`, which are the same class.
std::vector<float> parameterValues (juce::AudioProcessor& processor)
{
    std::vector<float> values;
    for (auto* parameter : processor.getParameters())
        values.push_back (parameter->getValue());
    return values;
}

// Compares representations rather than values: -0 and +0 differ here, while a NaN equals an
// identical NaN, so "unchanged" means untouched.
bool sameBits (float a, float b)
{
    return std::memcmp (&a, &b, sizeof (float)) == 0;
}

// Lists entries in key order, e.g. {a: 1, b: 2} gives "[a=1][b=2]".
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

// Starts from the pre-load values, so a parameter without a matching attribute is expected to keep
// its baseline value.
ExpectedLoad expectedFromDocument (const juce::XmlElement& xml, juce::AudioProcessor& processor,
                                   const std::vector<float>& before)
{
    ExpectedLoad expected{before, {}};
    const auto& parameters = processor.getParameters();
    for (int index = 0; index < parameters.size(); ++index)
    {
        // A parameter without an ID cannot be named by an attribute, so it keeps its baseline
        // value.
        auto* withID = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameters[index]);
        if (withID == nullptr)
            continue;
        for (int attribute = 0; attribute < xml.getNumAttributes(); ++attribute)
        {
            // The first attribute with the parameter's ID decides; should a name repeat, the
            // settings loop below keeps the last one instead.
            if (xml.getAttributeName (attribute) == withID->paramID)
            {
                // Text that is not a number parses as 0 through getDoubleValue, so "abc" expects
                // 0, "1.7" is clamped to 1 and NaN becomes 0.
                const auto value = static_cast<float> (xml.getAttributeValue (attribute).getDoubleValue());
                expected.parameters[static_cast<std::size_t> (index)] =
                    std::isnan (value) ? 0.0f : juce::jlimit (0.0f, 1.0f, value);
                break;
            }
        }
    }
    // Every attribute with a non-empty name and value is expected in the map, parameter IDs
    // included.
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

// Walks the length of `a` and reads `b` at the same indices, so `b` must be at least as long;
// every caller passes vectors of one processor's parameter count.
bool sameParameters (const std::vector<float>& a, const std::vector<float>& b)
{
    for (std::size_t index = 0; index < a.size(); ++index)
        if (!sameBits (a[index], b[index]))
            return false;
    return true;
}

constexpr std::size_t headerBytes = 8; // magic number, text length

/** The text that JUCE's reader parses: up to the header's length, the block's end or the first
    zero byte. Nothing for a block that JUCE does not read at all. */
std::optional<std::string_view> documentText (const void* data, std::size_t size)
{
    // A header with no byte after it, or without the magic number, gives no text and so counts as
    // refused.
    if (data == nullptr || size <= headerBytes || juce::ByteOrder::littleEndianInt (data) != stateMagic)
        return {};
    // The length is read as signed: a stored length above the int maximum turns negative and is
    // refused, as is zero.
    const auto length =
        static_cast<std::int32_t> (juce::ByteOrder::littleEndianInt (juce::addBytesToPointer (data, 4)));
    if (length <= 0)
        return {};
    // The text ends at whichever comes first, the stored length or the block's end; a header
    // claiming 10 bytes with only 4 after it gives 4.
    const std::string_view text (static_cast<const char*> (data) + headerBytes,
                                 std::min (size - headerBytes, static_cast<std::size_t> (length)));
    // A zero byte cuts the text short, so "ab\0cd" is read as "ab".
    return text.substr (0, text.find ('\0'));
}

/** For texts that no plain reading can judge: the verdict of the reader's own filter and JUCE's
    parser. Only here may the checks consult the filter. */
StateLoadChecker::Outcome outcomeTheReaderGives (const void* data, std::size_t size)
{
    // The size fits an int here, because both check() overloads return early for larger blocks.
    if (data == nullptr || !velquor::StateText::isSafeToParse (data, static_cast<int> (size)))
        return StateLoadChecker::Outcome::refused;
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    return xml != nullptr && xml->hasTagName ("settings") ? StateLoadChecker::Outcome::accepted
                                                          : StateLoadChecker::Outcome::refused;
}
} // namespace

// `loaded` takes the block under test; `reloaded` takes the saves made from it in
// checkRoundTrips().
StateLoadChecker::StateLoadChecker()
    : loaded (std::make_unique<VelquorAudioProcessor>()), reloaded (std::make_unique<VelquorAudioProcessor>())
{
    // A fixed clock: two saves a second apart would otherwise differ in "date_modified".
    velquor::PlatformInfo::Overrides overrides;
    overrides.currentTime = [] { return std::time_t{1700000000}; };
    velquor::PlatformInfo::setOverrides (overrides);
}

StateLoadChecker::~StateLoadChecker() = default;

// Writes the magic number, the text length, the text and one zero byte, so 3 bytes of text make a
// 12-byte block; the stored length leaves out the zero byte.
juce::MemoryBlock StateLoadChecker::wrapAsStateBlock (const void* text, std::size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (static_cast<int> (stateMagic));
    out.writeInt (static_cast<int> (size));
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

// Needs only four bytes, fewer than documentText() requires, so a block holding nothing but the
// magic number still counts as having a header.
bool StateLoadChecker::hasStateMagic (const void* data, std::size_t size)
{
    return size >= sizeof (std::uint32_t) && juce::ByteOrder::littleEndianInt (data) == stateMagic;
}

std::optional<StateLoadChecker::Outcome> StateLoadChecker::requiredOutcome (const void* data,
                                                                            std::size_t size)
{
    const auto text = documentText (data, size);
    if (!text.has_value())
        return Outcome::refused;
    // Without a root tag from the plain reading, the result stays empty and the caller falls back
    // to the reader's own verdict.
    const auto rootTag = plainDocumentRootTag (*text);
    if (!rootTag.has_value())
        return std::nullopt;
    return juce::String (*rootTag).equalsIgnoreCase ("settings") ? Outcome::accepted : Outcome::refused;
}

void StateLoadChecker::loadBaseline (VelquorAudioProcessor& processor) const
{
    // Values no default has and a carried entry: a load that leaks through shows up.
    setNormalised (*processor.timeOffset, 5.0f / 6.0f);
    setNormalised (*processor.crossfade, 0.123f);
    // Every other parameter goes to 0, so only these two values differ from zero in the baseline.
    for (auto* parameter : processor.getParameters())
        if (parameter != processor.timeOffset && parameter != processor.crossfade)
            parameter->setValue (0.0f);
    processor.settingsMap = {{"Carried", "from an earlier build"}, {"plugin", "Velquor Kestran"}};
}

std::string StateLoadChecker::check (const void* data, std::size_t size)
{
    // setStateInformation() takes an int size, so a larger block is passed over and reported as
    // passing.
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return {};
    // The reader's verdict is used only where the plain reading gives none.
    return check (data, size, requiredOutcome (data, size).value_or (outcomeTheReaderGives (data, size)));
}

std::string StateLoadChecker::check (const void* data, std::size_t size, Outcome outcome)
{
    if (size > static_cast<std::size_t> (std::numeric_limits<int>::max()))
        return {};

    std::ostringstream failure;
    auto& processor = *loaded;
    loadBaseline (processor);
    const auto before = parameterValues (processor);
    const auto mapBefore = processor.settingsMap;

    // Cleared first, so the check below sees only a request made by this load; a refused block
    // must make the request too.
    processor.needsControlUpdate = false;
    processor.setStateInformation (data, static_cast<int> (size));
    const auto after = parameterValues (processor);
    const auto& mapAfter = processor.settingsMap;

    if (!processor.needsControlUpdate.load())
        failure << "a load did not request a control update\n";

    // The negated test also fails for NaN, which both plain comparisons reject.
    for (std::size_t index = 0; index < after.size(); ++index)
        if (!(after[index] >= 0.0f && after[index] <= 1.0f))
            failure << "parameter " << index << " left the range 0..1: " << after[index] << "\n";

    for (const auto& [key, value] : mapAfter)
        if (key.isEmpty() || value.isEmpty())
            failure << "settings map holds an empty key or value: [" << key << "=" << value << "]\n";

    if (outcome == Outcome::refused)
    {
        // A refused block must leave every parameter bitwise unchanged and the map equal entry for
        // entry.
        for (std::size_t index = 0; index < after.size(); ++index)
            if (!sameBits (after[index], before[index]))
                failure << "a block that must be refused changed parameter " << index << " from "
                        << before[index] << " to " << after[index] << "\n";
        if (mapAfter != mapBefore)
            failure << "a block that must be refused changed the settings map to " << describe (mapAfter)
                    << "\n";
        return failure.str();
    }

    // Every text that reaches here is safe to parse: a plain document, a seed stated as good, or
    // a text that the reader's filter passed.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (data, static_cast<int> (size));
    if (xml == nullptr || !xml->hasTagName ("settings"))
        return failure.str() + "a block that must be accepted is no \"settings\" document to JUCE's parser\n";

    const auto expected = expectedFromDocument (*xml, processor, before);
    // A load that changed nothing counts as a refusal only when the document would have changed
    // something. An empty "settings" element expects an empty map, which differs from the
    // baseline's two entries, so an untouched map fails.
    if (sameParameters (after, before) && mapAfter == mapBefore &&
        (expected.settings != mapBefore || !sameParameters (expected.parameters, before)))
        return failure.str() + "the reader refused a state that must be accepted\n";

    for (std::size_t index = 0; index < after.size(); ++index)
        if (!(after[index] == expected.parameters[index])) // JUCE's range turns -0 into +0
            failure << "parameter " << index << " loaded as " << after[index] << " instead of "
                    << expected.parameters[index] << "\n";
    if (mapAfter != expected.settings)
        failure << "settings map " << describe (mapAfter) << " instead of " << describe (expected.settings)
                << "\n";

    // The round trips run only after an accepted load, and they start from the state that load
    // left in `loaded`.
    failure << checkRoundTrips (after, expected.settings);
    return failure.str();
}

std::string StateLoadChecker::checkRoundTrips (const std::vector<float>& loadedValues,
                                               const std::map<juce::String, juce::String>& loadedSettings)
{
    std::ostringstream failure;
    auto& processor = *loaded;

    // Save what was loaded and load it into a second instance: nothing may get lost.
    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    loadBaseline (*reloaded);
    // The baseline goes in first, so any value the save fails to carry shows up as a baseline
    // value.
    reloaded->setStateInformation (saved.getData(), static_cast<int> (saved.getSize()));
    const auto roundTrip = parameterValues (*reloaded);
    const auto roundTripMap = reloaded->settingsMap;
    // The first trip may move a value by the writer's rounding; the negated test also fails for
    // NaN.
    for (std::size_t index = 0; index < loadedValues.size(); ++index)
        if (!(std::fabs (roundTrip[index] - loadedValues[index]) <= savedValueTolerance))
            failure << "parameter " << index << " came back from a save as " << roundTrip[index]
                    << " instead of " << loadedValues[index] << "\n";

    for (const auto& [key, value] : loadedSettings)
    {
        // Parameter attributes and save-time keys are skipped; every other loaded entry must come
        // back with identical text.
        if (isParameterID (processor, key) || isSaveTimeKey (key))
            continue;
        const auto found = roundTripMap.find (key);
        if (found == roundTripMap.end() || found->second != value)
            failure << "carried entry [" << key << "=" << value << "] was lost in a save\n";
    }

    // A state written by this build is already in saved form: another round trip is exact.
    juce::MemoryBlock savedAgain;
    reloaded->getStateInformation (savedAgain);
    // From here `loaded` holds the second trip, and the comparisons below are bitwise.
    loadBaseline (processor);
    processor.setStateInformation (savedAgain.getData(), static_cast<int> (savedAgain.getSize()));
    const auto secondTrip = parameterValues (processor);
    for (std::size_t index = 0; index < secondTrip.size(); ++index)
        if (!sameBits (secondTrip[index], roundTrip[index]))
            failure << "parameter " << index << " drifted on a second round trip: " << roundTrip[index]
                    << " then " << secondTrip[index] << "\n";
    if (processor.settingsMap != roundTripMap)
        failure << "settings map drifted on a second round trip: " << describe (roundTripMap) << " then "
                << describe (processor.settingsMap) << "\n";

    // The host moves every parameter after the load; the next save must hold the new values, not
    // the texts that the load left in the settings map. Both values are exact with four decimals.
    std::vector<float> moved;
    for (std::size_t index = 0; index < secondTrip.size(); ++index)
    {
        // Moves every value by at least 0.25, e.g. 0.5 becomes 0.25 and 0.49 becomes 0.75, so a
        // save that still wrote the old value cannot pass.
        moved.push_back (secondTrip[index] < 0.5f ? 0.75f : 0.25f);
        // The index fits because secondTrip has one entry per parameter of this same processor.
        processor.getParameters()[static_cast<int> (index)]->setValue (moved.back());
    }
    juce::MemoryBlock savedAfterChange;
    processor.getStateInformation (savedAfterChange);
    loadBaseline (*reloaded);
    reloaded->setStateInformation (savedAfterChange.getData(), static_cast<int> (savedAfterChange.getSize()));
    const auto changed = parameterValues (*reloaded);
    // Exact equality is required here, since 0.25 and 0.75 survive four decimals unchanged.
    for (std::size_t index = 0; index < moved.size(); ++index)
        if (!(changed[index] == moved[index]))
            failure << "parameter " << index << " changed to " << moved[index]
                    << " after a load was saved as " << changed[index] << "\n";

    return failure.str();
}
} // namespace velquor::testing
