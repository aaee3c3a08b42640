// The saved state as the host stores it and hands it back.

#include "VelquorTestHost.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
using namespace velquor::testhost;

constexpr int blockSize = 512;

// The first four bytes of the state must match this word, or parsing stops with wellFormed false.
constexpr juce::uint32 binaryXmlMagic = 0x21324356;
// Serves both as the expected type of the record and as the text that closes the state.
constexpr const char* privateDataName = "JUCEPrivateData";

/** The component state taken apart: the "settings" document and the client's record behind it. */
struct ComponentState
{
    std::unique_ptr<juce::XmlElement> settings;
    juce::ValueTree privateData;
    // True only when every part parsed and the record's size and closing name agree; after an
    // early return, settings may still hold a document.
    bool wellFormed = false;
};

ComponentState parseComponentState (const juce::MemoryBlock& state)
{
    ComponentState result;
    juce::MemoryInputStream in (state, false);
    // A wrong leading word returns at once, with settings null and wellFormed false.
    if (static_cast<juce::uint32> (in.readInt()) != binaryXmlMagic)
        return result;
    // This count covers the text alone; the closing zero after it is checked separately below.
    const auto textLength = static_cast<size_t> (in.readInt());
    juce::MemoryBlock text;
    in.readIntoMemoryBlock (text, static_cast<ssize_t> (textLength));
    // parseXML gives null for text that is not a document, and that null keeps wellFormed false
    // below.
    result.settings = juce::parseXML (text.toString());
    if (in.readByte() != 0) // the document's closing zero
        return result;

    // JUCE's record: a zero, the record, its size, then its name as the closing magic.
    if (in.readInt64() != 0)
        return result;
    const auto nameLength = std::strlen (privateDataName);
    // The record's end is found from the back, because the name has a fixed length: for a
    // 1000-byte state and the 15-character name, recordEnd is 977, the size occupies bytes 977 to
    // 984 and the name occupies 985 to 999.
    const auto recordEnd = state.getSize() - nameLength - sizeof (juce::int64);
    const auto recordStart = static_cast<size_t> (in.getPosition());
    // The record is read in place, from the current position up to recordEnd, so the parse never
    // reaches into the trailing size or name.
    result.privateData = juce::ValueTree::readFromData (
        static_cast<const char*> (state.getData()) + recordStart, recordEnd - recordStart);
    in.setPosition (static_cast<juce::int64> (recordEnd));
    const auto recordSize = in.readInt64();
    const auto name = juce::String::createStringFromData (static_cast<const char*> (state.getData()) +
                                                              recordEnd + sizeof (juce::int64),
                                                          static_cast<int> (nameLength));
    // The stored size must equal the span actually read, which catches a record whose length
    // disagrees with its framing.
    result.wellFormed = result.settings != nullptr &&
                        recordSize == static_cast<juce::int64> (recordEnd - recordStart) &&
                        name == privateDataName;
    return result;
}

class HostedStateTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // Every test starts from a plug-in that already has its layout set and is prepared at 48
        // kHz with 512-frame blocks.
        plugin = PluginHost::shared().createPreparedPlugin (48000.0, blockSize);
        ASSERT_NE (plugin, nullptr);
    }

    std::unique_ptr<HostedPlugin> plugin;
};

TEST_F (HostedStateTest, ComponentStateIsTheSettingsDocumentThenTheBypassRecord)
{
    plugin->processSilence (blockSize);
    const auto parsed = parseComponentState (plugin->getComponentState());
    ASSERT_TRUE (parsed.wellFormed);

    const auto& settings = *parsed.settings;
    EXPECT_EQ (settings.getTagName(), "settings");
    const char* expectedOrder[] = {"offset", "xfade",         "date_modified", "daw",
                                   "plugin", "pluginversion", "samplerate",    "username"};
    // ASSERT on the count, so the loop compares the names in exactly this order and any extra or
    // missing attribute fails here.
    ASSERT_EQ (settings.getNumAttributes(), static_cast<int> (std::size (expectedOrder)));
    for (int index = 0; index < settings.getNumAttributes(); ++index)
        EXPECT_EQ (settings.getAttributeName (index), expectedOrder[index]);

    // Values are written with four decimals, so the defaults 0.5 and 0.31 appear as 0.5000 and
    // 0.3100.
    EXPECT_EQ (settings.getStringAttribute ("offset"), "0.5000");
    EXPECT_EQ (settings.getStringAttribute ("xfade"), "0.3100");
    EXPECT_EQ (settings.getStringAttribute ("plugin"), "Velquor Kestran");
    EXPECT_EQ (settings.getStringAttribute ("pluginversion"), "242");
    EXPECT_EQ (settings.getStringAttribute ("samplerate"), "48000");

    EXPECT_TRUE (parsed.privateData.hasType (privateDataName));
    // A plug-in that was never bypassed stores false here.
    EXPECT_FALSE (static_cast<bool> (parsed.privateData.getProperty ("Bypass")));
}

TEST_F (HostedStateTest, BypassTravelsInTheClientsRecord)
{
    plugin->setParameter (bypassParameter, 1.0f);
    plugin->processSilence (blockSize);
    const auto parsed = parseComponentState (plugin->getComponentState());
    ASSERT_TRUE (parsed.wellFormed);
    EXPECT_TRUE (static_cast<bool> (parsed.privateData.getProperty ("Bypass")));
}

TEST_F (HostedStateTest, SavedStateRestoresBothParametersInAFreshInstance)
{
    constexpr float plusOneBeat = 4.0f / 6.0f;
    constexpr float longerCrossfade = 0.75f;
    plugin->setParameter (offsetParameter, plusOneBeat);
    plugin->setParameter (crossfadeParameter, longerCrossfade);
    plugin->processSilence (blockSize); // the change reaches the plug-in with the next block
    // getHostState goes through getStateInformation, the host-side state as a whole, unlike
    // getComponentState, which asks the IComponent alone.
    const auto saved = plugin->getHostState();

    auto restored = PluginHost::shared().createPreparedPlugin (48000.0, blockSize);
    ASSERT_NE (restored, nullptr);
    // The restore goes back through setStateInformation, the counterpart of getHostState.
    restored->setHostState (saved);

    // Four decimals travel: 0.6667 still selects "+1 beat".
    EXPECT_NEAR (restored->parameter (offsetParameter).getValue(), plusOneBeat, 1.0e-4f);
    EXPECT_NEAR (restored->parameter (crossfadeParameter).getValue(), longerCrossfade, 1.0e-4f);
    EXPECT_EQ (
        restored->parameter (offsetParameter).getText (restored->parameter (offsetParameter).getValue(), 100),
        "+1 beat");

    const auto parsed = parseComponentState (restored->getComponentState());
    ASSERT_TRUE (parsed.wellFormed);
    // 0.6667 is 4/6 rounded to four places, while 0.75 is exact.
    EXPECT_EQ (parsed.settings->getStringAttribute ("offset"), "0.6667");
    EXPECT_EQ (parsed.settings->getStringAttribute ("xfade"), "0.7500");
}

TEST_F (HostedStateTest, RawComponentStateRoundTripsThroughAnotherInstance)
{
    plugin->setParameter (offsetParameter, 0.0f);
    plugin->processSilence (blockSize);
    const auto saved = plugin->getComponentState();

    auto other = PluginHost::shared().createPreparedPlugin (48000.0, blockSize);
    ASSERT_NE (other, nullptr);
    // The bytes go straight to the second instance's IComponent, with JUCE's state handling left
    // out.
    ASSERT_TRUE (other->setComponentState (saved));
    const auto parsed = parseComponentState (other->getComponentState());
    ASSERT_TRUE (parsed.wellFormed);
    EXPECT_EQ (parsed.settings->getStringAttribute ("offset"), "0.0000");
}
} // namespace
