/*
 * Checks how RecordingProcessor saves and loads its state as a binary block holding XML. Each test
 * pins the user name, host path and clock through PlatformInfo overrides and gives the processor
 * its effect parameters and a 48000 Hz rate. A saved block is an 8-byte header of magic and text
 * length, then a settings element, then a zero byte; the element carries the parameters to four
 * decimals, six keys describing the session, and unknown attributes carried over from earlier
 * loads. Loading sets parameters without notifying listeners, replaces the settings map and
 * requests a control update whether the block is accepted or rejected.
 */
#include "TestProcessors.h"

#include "framework/PlatformInfo.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Fixed values replace the real platform ones so saved documents can be compared as text.
juce::String fixedUser()
{
    return "tester";
}

juce::String fixedHostPath()
{
    return "C:\\Program Files\\Audio Host\\Host 12\\AudioHost.exe";
}

std::time_t fixedTime()
{
    return 1730037789; // 2024-10-27T14:03:09Z
}

// A two-byte, a three-byte and a four-byte character, as a login name and a host path can hold them.
juce::String nonAsciiUser()
{
    return juce::String::fromUTF8 ("Zo\xc3\xab \xe6\x9d\x8e \xf0\x9f\x8e\xb5");
}

juce::String nonAsciiHostPath()
{
    return juce::String::fromUTF8 ("C:\\Programme\\H\xc3\xb4te Audio\\\xe6\x9d\x8e\\\xf0\x9f\x8e\xb5.exe");
}

// Read by chosenHostPath, which lets a test vary the host path per case through a provider that
// takes no arguments.
juce::String hostPath;

juce::String chosenHostPath()
{
    return hostPath;
}

/** Pins the user, host path and clock for the duration of a test. */
class SavedState : public testing::Test
{
  protected:
    void SetUp() override
    {
        // TearDown passes an empty set so the pinned values end with the test.
        velquor::PlatformInfo::setOverrides ({fixedUser, fixedHostPath, fixedTime});
        processor.addEffectParameters();
        // Sets the rate written as samplerate.
        processor.setRateAndBufferSizeDetails (48000.0, 512);
    }

    void TearDown() override { velquor::PlatformInfo::setOverrides ({}); }

    juce::MemoryBlock save()
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return block;
    }

    std::unique_ptr<juce::XmlElement> savedDocument() { return parse (save()); }

    static std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& block)
    {
        // Returns null when the header or text is not accepted.
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
    }

    static juce::MemoryBlock stateFromText (const juce::String& xmlText)
    {
        // Wraps literal XML text in the same header format a save produces, so tests can feed
        // documents the processor never wrote.
        auto element = juce::parseXML (xmlText);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*element, block);
        return block;
    }

    void load (const juce::MemoryBlock& block)
    {
        processor.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    }

    static juce::StringArray attributeNames (const juce::XmlElement& element)
    {
        juce::StringArray names;
        for (int i = 0; i < element.getNumAttributes(); ++i)
            names.add (element.getAttributeName (i));
        return names;
    }

    /** The document text of a state block, as the writer stored it. */
    static juce::String documentText (const juce::MemoryBlock& block)
    {
        // Bytes 4 to 7 hold the little-endian text length and the text starts at byte 8.
        const auto* bytes = static_cast<const char*> (block.getData());
        return juce::String::fromUTF8 (bytes + 8,
                                       static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4)));
    }

    float offset() { return processor.getParameters()[0]->getValue(); }
    float xfade() { return processor.getParameters()[1]->getValue(); }

    RecordingProcessor processor;
};

TEST_F (SavedState, FreshProcessorWritesParametersThenTheSixKeysInKeyOrder)
{
    const auto block = save();
    // More than the 8-byte header and the zero terminator, so at least one byte of text.
    ASSERT_GT (block.getSize(), 9u);

    const auto* bytes = static_cast<const unsigned char*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The length field counts the text only; the block is that text plus the 8-byte header and the
    // trailing zero byte.
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto xml = parse (block);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "settings");
    // Parameters come first in parameter order, then the six keys in alphabetical order; numbers
    // are written with four decimals.
    EXPECT_EQ (attributeNames (*xml).joinIntoString (","),
               "offset,xfade,date_modified,daw,plugin,pluginversion,samplerate,username");
    EXPECT_EQ (xml->getStringAttribute ("offset"), "0.5000");
    EXPECT_EQ (xml->getStringAttribute ("xfade"), "0.3100");
    EXPECT_EQ (xml->getStringAttribute ("date_modified"), "2024-10-27T14:03:09Z");
    // Of the five path pieces only the last three survive, joined with forward slashes.
    EXPECT_EQ (xml->getStringAttribute ("daw"), "Audio Host/Host 12/AudioHost.exe");
    EXPECT_EQ (xml->getStringAttribute ("plugin"), "Velquor Kestran");
    EXPECT_EQ (xml->getStringAttribute ("pluginversion"), "242");
    EXPECT_EQ (xml->getStringAttribute ("samplerate"), "48000");
    EXPECT_EQ (xml->getStringAttribute ("username"), "tester");
    EXPECT_EQ (xml->getNumChildElements(), 0);

    // After a save the map holds the six keys only; parameter values are not kept there.
    EXPECT_EQ (processor.settingsMap.size(), 6u);
    EXPECT_EQ (processor.settingsMap.count ("offset"), 0u);
}

TEST_F (SavedState, SampleRateIsTruncatedAndZeroBeforeTheHostSetsOne)
{
    RecordingProcessor unprepared;
    unprepared.addEffectParameters();
    juce::MemoryBlock block;
    unprepared.getStateInformation (block);
    // With no rate set it is 0; below, 44100.9 is truncated to 44100, not rounded.
    EXPECT_EQ (parse (block)->getStringAttribute ("samplerate"), "0");

    processor.setRateAndBufferSizeDetails (44100.9, 512);
    EXPECT_EQ (savedDocument()->getStringAttribute ("samplerate"), "44100");
}

TEST_F (SavedState, SplitsPathsIntoPieces)
{
    using Pieces = std::vector<std::string>;
    // A leading slash gives an empty first piece and a doubled slash an empty middle piece; only
    // one empty piece at the very end is dropped, so a//b keeps its middle one, a// keeps one
    // empty piece, and an empty path has none.
    const std::pair<std::string, Pieces> cases[] = {
        {"C:/Audio Host/host.exe", {"C:", "Audio Host", "host.exe"}},
        {"/a/b", {"", "a", "b"}},
        {"a//b", {"a", "", "b"}},
        {"a/b/", {"a", "b"}},
        {"a//", {"a", ""}},
        {"", {}},
    };
    for (const auto& [path, pieces] : cases)
        EXPECT_EQ (processor.splitPathComponents (path), pieces) << path;
}

TEST_F (SavedState, DawIsTheTrailingHalfOfTheHostPath)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Audio Host\\Host 12\\AudioHost.exe", "Audio Host/Host 12/AudioHost.exe"},
        {"D:\\Hosts\\host.exe", "Hosts/host.exe"},
        {"\\\\server\\share\\app\\host.exe", "share/app/host.exe"},
        {"/usr/bin/audio-host", "bin/audio-host"},
        {"host.exe", ""},
        {"", ""},
        {"a/b", "b"},
    };
    for (const auto& [path, daw] : cases)
    {
        // The overrides are set again so the next save reads this case's path through
        // chosenHostPath.
        hostPath = path;
        velquor::PlatformInfo::setOverrides ({fixedUser, chosenHostPath, fixedTime});
        EXPECT_EQ (savedDocument()->getStringAttribute ("daw"), daw) << path;
    }
}

TEST_F (SavedState, RoundTripRestoresParametersToFourDecimals)
{
    // 1/6 is saved as 0.1667 and read back as that, which still rounds to index 1 since 0.1667 × 6
    // is about 1.0002; 0.123456 comes back as 0.1235.
    processor.getParameters()[0]->setValue (1.0f / 6.0f);
    processor.getParameters()[1]->setValue (0.123456f);
    const auto block = save();

    RecordingProcessor other;
    other.addEffectParameters();
    // Cleared first so the check below shows that the load itself raised the request.
    other.needsControlUpdate = false;
    other.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (other.getParameters()[0]->getValue(), 0.1667f);
    EXPECT_EQ (dynamic_cast<juce::AudioParameterFloatVelquor*> (other.getParameters()[0])->getCurrentIndex(),
               1);
    EXPECT_FLOAT_EQ (other.getParameters()[1]->getValue(), 0.1235f);
    EXPECT_TRUE (other.needsControlUpdate);
}

TEST_F (SavedState, CarriedAttributesSurviveLoadAndSaveCycles)
{
    // Besides the two parameters the document carries a name differing only in letter case, an
    // unknown key and three of the six keys with foreign values.
    load (stateFromText (R"(<settings offset="0.25" Offset="0.9" zeta="later build" xfade="0.5"
                            plugin="Other" username="someone" samplerate="1"/>)"));
    EXPECT_FLOAT_EQ (offset(), 0.25f);
    EXPECT_FLOAT_EQ (xfade(), 0.5f);

    for (int cycle = 0; cycle < 3; ++cycle)
    {
        const auto block = save();
        const auto xml = parse (block);
        // Carried names sort with the six keys by byte value, so Offset precedes date_modified and
        // zeta comes last; the six keys always take the current session values.
        EXPECT_EQ (attributeNames (*xml).joinIntoString (","),
                   "offset,xfade,Offset,date_modified,daw,plugin,pluginversion,samplerate,username,zeta");
        EXPECT_EQ (xml->getStringAttribute ("zeta"), "later build");
        EXPECT_EQ (xml->getStringAttribute ("Offset"), "0.9");
        EXPECT_EQ (xml->getStringAttribute ("plugin"), "Velquor Kestran");
        EXPECT_EQ (xml->getStringAttribute ("username"), "tester");
        EXPECT_EQ (xml->getStringAttribute ("samplerate"), "48000");
        load (block);
    }
    EXPECT_FLOAT_EQ (offset(), 0.25f);
}

TEST_F (SavedState, SaveWritesValuesChangedAfterALoadNotTheLoadedText)
{
    load (stateFromText (R"(<settings offset="0.25" xfade="0.5"/>)"));
    // Saving writes each parameter's current value at four decimals, so an xfade loaded as 0.5 is
    // saved as 0.5000.
    processor.getParameters()[0]->setValue (1.0f);

    const auto xml = savedDocument();
    EXPECT_EQ (xml->getStringAttribute ("offset").toStdString(), "1.0000");
    EXPECT_EQ (xml->getStringAttribute ("xfade").toStdString(), "0.5000")
        << "written from the parameter, not as loaded";
}

TEST_F (SavedState, LaterLoadsReplaceCarriedKeys)
{
    struct Case
    {
        std::vector<const char*> documents;
        const char* savedZeta;
    };
    const Case cases[] = {
        {{R"(<settings zeta="first"/>)", R"(<settings zeta="second"/>)"}, "second"},
        {{R"(<settings zeta="first" zeta="second"/>)"}, "second"}, // the later attribute wins
    };
    // Each case loads into the same processor, so the first load of a case also replaces whatever
    // the previous case left.
    for (const auto& c : cases)
    {
        for (const auto* document : c.documents)
            load (stateFromText (document));
        EXPECT_EQ (savedDocument()->getStringAttribute ("zeta").toStdString(), c.savedZeta)
            << c.documents.back();
    }
}

TEST_F (SavedState, NonAsciiUserAndHostPathLoadBackUnchanged)
{
    velquor::PlatformInfo::setOverrides ({nonAsciiUser, nonAsciiHostPath, fixedTime});
    processor.getParameters()[0]->setValue (1.0f);
    processor.getParameters()[1]->setValue (0.25f);
    const auto block = save();
    // Characters beyond ASCII are written as numeric character references and must decode to the
    // same text on load.
    ASSERT_TRUE (documentText (block).contains ("&#")) << "the writer stores them as character references";

    RecordingProcessor other;
    other.addEffectParameters();
    other.setStateInformation (block.getData(), static_cast<int> (block.getSize()));

    EXPECT_FLOAT_EQ (other.getParameters()[0]->getValue(), 1.0f);
    EXPECT_FLOAT_EQ (other.getParameters()[1]->getValue(), 0.25f);
    EXPECT_EQ (other.settingsMap["username"], nonAsciiUser());
    // The daw value is the trailing pieces of the non-ASCII host path.
    EXPECT_EQ (other.settingsMap["daw"],
               juce::String::fromUTF8 ("H\xc3\xb4te Audio/\xe6\x9d\x8e/\xf0\x9f\x8e\xb5.exe"));
    for (const auto& [key, value] : processor.settingsMap)
        EXPECT_EQ (other.settingsMap[key], value) << key;
    // A load copies every non-empty attribute into the map, so it holds the two parameter values
    // as well as the six keys a save leaves there.
    EXPECT_EQ (other.settingsMap.size(), processor.settingsMap.size() + 2)
        << "the six keys and two parameters";
}

/** Counts the change notices that reach a host (through the processor) or an editor. */
struct ChangeNoticeCounter : juce::AudioProcessorParameter::Listener, juce::AudioProcessorListener
{
    void parameterValueChanged (int, float) override { ++notices; }
    void parameterGestureChanged (int, bool) override { ++notices; }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++notices; }
    // Processor-wide change reports are not counted.
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    int notices = 0;
};

TEST_F (SavedState, LoadingSetsParametersWithoutNotifyingAnyone)
{
    ChangeNoticeCounter counter;
    processor.addListener (&counter);
    for (auto* parameter : processor.getParameters())
        parameter->addListener (&counter);

    load (stateFromText (R"(<settings offset="1" xfade="0"/>)"));
    EXPECT_FLOAT_EQ (offset(), 1.0f);
    EXPECT_FLOAT_EQ (xfade(), 0.0f);
    EXPECT_EQ (counter.notices, 0);

    // A change with notification reaches both kinds of listener, so the silence above is real.
    counter.notices = 0;
    processor.getParameters()[0]->setValueNotifyingHost (0.5f);
    // One parameter listener call plus one processor listener call make two.
    EXPECT_EQ (counter.notices, 2);

    // Both removals run before the local counter goes out of scope while the fixture's processor
    // lives on.
    for (auto* parameter : processor.getParameters())
        parameter->removeListener (&counter);
    processor.removeListener (&counter);
}

TEST_F (SavedState, TwoSavesDifferOnlyInTheirTime)
{
    // The clock is pinned, so two saves must be byte-identical.
    const auto first = save();
    const auto second = save();
    EXPECT_EQ (first, second);
}

TEST_F (SavedState, AcceptedDocumentsSetParametersByTheirText)
{
    struct Case
    {
        const char* document;
        float offset;
    };
    // The root tag matches in any letter case. The value's leading number is taken and clamped to
    // 0..1: 0.25xyz gives 0.25, leading spaces are skipped, text without a number gives 0, nan
    // gives 0 and inf gives 1.
    const Case cases[] = {
        {R"(<SETTINGS offset="0.75"/>)", 0.75f},
        {R"(<Settings offset="0.25xyz"/>)", 0.25f},
        {R"(<settings offset=""/>)", 0.0f},
        {R"(<settings offset="  0.6"/>)", 0.6f},
        {R"(<settings offset="1.5"/>)", 1.0f},
        {R"(<settings offset="-3"/>)", 0.0f},
        {R"(<settings offset="nan"/>)", 0.0f},
        {R"(<settings offset="inf"/>)", 1.0f},
        {R"(<settings offset="now"/>)", 0.0f},
        {R"(<settings Offset="0.1"/>)", 0.5f}, // letter case of the name matters
    };
    for (const auto& c : cases)
    {
        // Both are reset each case so a parameter the document does not name shows its earlier
        // value.
        processor.getParameters()[0]->setValue (0.5f);
        processor.getParameters()[1]->setValue (0.31f);
        load (stateFromText (c.document));
        EXPECT_FLOAT_EQ (offset(), c.offset) << c.document;
        EXPECT_FLOAT_EQ (xfade(), 0.31f) << c.document << ": a missing attribute keeps the value";
    }

    load (stateFromText (R"(<settings offset="" other="x"/>)"));
    EXPECT_EQ (processor.settingsMap.count ("offset"), 0u) << "empty values are not copied";
    EXPECT_EQ (processor.settingsMap.count ("other"), 1u);
}

TEST_F (SavedState, DocumentWithoutParametersReplacesTheWholeMap)
{
    // A document naming no parameter leaves the parameters alone but still replaces the map, so a
    // and b are gone after the second load.
    load (stateFromText (R"(<settings a="1" b="2"/>)"));
    processor.getParameters()[0]->setValue (0.8f);
    load (stateFromText (R"(<settings c="3"/>)"));
    EXPECT_FLOAT_EQ (offset(), 0.8f);
    ASSERT_EQ (processor.settingsMap.size(), 1u);
    EXPECT_EQ (processor.settingsMap["c"], "3");
}

TEST_F (SavedState, RejectedBlocksChangeNothingButRequestAnUpdate)
{
    load (stateFromText (R"(<settings offset="0.25" keep="me"/>)"));
    const auto mapBefore = processor.settingsMap;

    // Used only for its first 8 bytes, a header with no text behind it.
    const auto valid = stateFromText (R"(<settings offset="1" xfade="1" lost="x"/>)");
    // Writes magic and length as little-endian ints, then the text with its zero byte, so single
    // header fields can be varied.
    auto withHeader = [] (juce::uint32 magic, juce::int32 length, const char* text)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (static_cast<int> (magic));
        out.writeInt (length);
        out.write (text, std::strlen (text) + 1);
        return block;
    };

    std::vector<std::pair<const char*, juce::MemoryBlock>> rejected;
    rejected.emplace_back ("8 bytes", juce::MemoryBlock (valid.getData(), 8));
    rejected.emplace_back ("wrong magic", withHeader (0x21324357, 30, R"(<settings offset="1"/>)"));
    rejected.emplace_back ("length 0", withHeader (0x21324356, 0, R"(<settings offset="1"/>)"));
    rejected.emplace_back ("negative length", withHeader (0x21324356, -5, R"(<settings offset="1"/>)"));
    rejected.emplace_back ("unparsable", withHeader (0x21324356, 15, "not xml at all"));
    rejected.emplace_back ("other root", stateFromText (R"(<setting offset="1"/>)"));
    rejected.emplace_back ("empty", juce::MemoryBlock());

    for (const auto& [name, block] : rejected)
    {
        // Cleared each round so every rejected load must raise the request itself.
        processor.needsControlUpdate = false;
        load (block);
        EXPECT_FLOAT_EQ (offset(), 0.25f) << name;
        EXPECT_FLOAT_EQ (xfade(), 0.31f) << name;
        EXPECT_EQ (processor.settingsMap, mapBefore) << name;
        EXPECT_TRUE (processor.needsControlUpdate) << name;
    }

    processor.needsControlUpdate = false;
    // A null pointer with a non-zero size is rejected the same way.
    processor.setStateInformation (nullptr, 100);
    EXPECT_TRUE (processor.needsControlUpdate);
    EXPECT_EQ (processor.settingsMap, mapBefore);
}

TEST_F (SavedState, BytesBeyondTheLengthAreIgnoredAndShortBlocksReadAsFarAsTheyGo)
{
    // Bytes appended after the stated text length are not read as part of the document.
    auto block = stateFromText (R"(<settings offset="0.75"/>)");
    block.append ("garbage", 7);
    load (block);
    EXPECT_FLOAT_EQ (offset(), 0.75f);
}

TEST_F (SavedState, NumbersUseAPointWhateverTheLocale)
{
    // The current numeric locale is kept as a string, because the text setlocale returns may be
    // overwritten by the next call.
    const char* previous = std::setlocale (LC_NUMERIC, nullptr);
    const std::string saved = previous != nullptr ? previous : "C";
    if (std::setlocale (LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no locale with a decimal comma installed";
    const auto xml = savedDocument();
    // Restored before the assertion so a failing check cannot leave the process in the changed
    // locale.
    std::setlocale (LC_NUMERIC, saved.c_str());
    EXPECT_EQ (xml->getStringAttribute ("offset"), "0.5000");
}
} // namespace
