// The fuzz target's properties on the seed corpus and on hand-made hostile blocks, in every build.
#include "StateLoadChecker.h"

#include "framework/PlatformInfo.h"

#include <gtest/gtest.h>

namespace
{
using velquor::testing::StateLoadChecker;
using Outcome = StateLoadChecker::Outcome;

juce::File corpusFolder()
{
    return juce::File (VELQUOR_STATE_CORPUS);
}

juce::MemoryBlock textBlock (const char* text)
{
    return StateLoadChecker::wrapAsStateBlock (text, std::strlen (text));
}

/** A seed's name begins with the outcome that every reader must give it. */
std::optional<Outcome> statedOutcome (const juce::File& seed)
{
    if (seed.getFileName().startsWith ("accept-"))
        return Outcome::accepted;
    if (seed.getFileName().startsWith ("refuse-"))
        return Outcome::refused;
    return std::nullopt;
}

/** Loads the block with its stated outcome; the fuzz target's own verdict, where it has one, must agree. */
void expectOutcome (StateLoadChecker& checker, const void* data, std::size_t size, Outcome stated,
                    const std::string& label)
{
    EXPECT_EQ (checker.check (data, size, stated), "") << label;
    if (const auto required = StateLoadChecker::requiredOutcome (data, size))
    {
        EXPECT_EQ (*required, stated) << label << ": the fuzz target would require the other outcome";
    }
}

TEST (StateCorpus, EverySeedGivesItsStatedOutcome)
{
    StateLoadChecker checker;
    const auto seeds = corpusFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (seeds.size(), 5);
    for (const auto& seed : seeds)
    {
        const auto stated = statedOutcome (seed);
        ASSERT_TRUE (stated.has_value()) << seed.getFileName() << " states no outcome";
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes)) << seed.getFullPathName();
        expectOutcome (checker, bytes.getData(), bytes.getSize(), *stated, seed.getFileName().toStdString());
    }
}

TEST (StateCorpus, HostileBlocksGiveTheirStatedOutcome)
{
    struct Case
    {
        const char* document;
        Outcome outcome;
    };
    const Case cases[] = {
        {"<settings offset=\"\" xfade=\"nan\"/>", Outcome::accepted},
        {"<settings offset=\"1e400\" xfade=\"-1e400\" a=\"\"/>", Outcome::accepted},
        {"<settings offset=\"-inf\" xfade=\"inf\" offset=\"0.5\"/>", Outcome::accepted},
        {"<SETTINGS Offset=\"0.2\" zz=\"&#1;&#x7f;&lt;\"/>", Outcome::accepted},
        {"<settings offset=\"0.16665\" xfade=\"0.99995\"/>", Outcome::accepted},
        {"<settings offset=\"-0\" xfade=\"-0.0e5\"/>", Outcome::accepted},
        {"<settings Carried=\"replaced\" offset=\"0.1\"/>", Outcome::accepted},
        {"<settings offset=\"0.2\" a=\"&#x1", Outcome::refused}, // the parser steps past the end from here
        {"<settings offset=\"0.2\" a=\"&#x41;&#65\"/>",
         Outcome::refused}, // the reference eats the closing quote
        {"<settings>text<child offset=\"1\"/></settings>", Outcome::accepted},
        {"<other offset=\"1\"/>", Outcome::refused},
        {"<settings offset=\"0.3\" xfade='0.4' samplerate=\"\" username=\"\xc3\xa9\xe2\x82\xac\"/>",
         Outcome::accepted},
        {"<settings", Outcome::accepted}, // JUCE's parser reads an element cut off after its name
        {"<settings offset=\"0.2\" a=\"\xee", Outcome::refused},     // ends inside a multi-byte sequence
        {"<settings offset=\"0.2\" a=\"\xff\"/>", Outcome::refused}, // no UTF-8 at all
        {"<settings offset=\"0.2\"><?pi?>text</settings>", Outcome::refused}, // JUCE's parser never returns
        {"<settings offset=\"0.4\"/><?pi?>", Outcome::refused}, // well-formed, refused all the same
        {"<?xml version=\"1.0\"?><?pi?> <settings offset=\"0.4\"/>", Outcome::accepted},
        {"<!DOCTYPE settings [<!ENTITY e \"<a>&e;</a>\">]><settings offset=\"0.2\">&e;</settings>",
         Outcome::refused},
        {"", Outcome::refused},
    };
    StateLoadChecker checker;
    for (const auto& c : cases)
    {
        const auto block = textBlock (c.document);
        expectOutcome (checker, block.getData(), block.getSize(), c.outcome, c.document);
    }

    // Headers that lie about the text: zero, negative and longer than the block.
    for (const auto& [length, outcome] : {std::pair{0, Outcome::refused}, std::pair{-1, Outcome::refused},
                                          std::pair{std::numeric_limits<int>::min(), Outcome::refused},
                                          std::pair{1 << 30, Outcome::accepted}})
    {
        auto block = textBlock ("<settings offset=\"0.1\"/>");
        static_cast<std::int32_t*> (block.getData())[1] = length;
        expectOutcome (checker, block.getData(), block.getSize(), outcome, std::to_string (length));
    }
    expectOutcome (checker, nullptr, 0, Outcome::refused, "no data");
    const char shortBlock[8] = {0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0};
    expectOutcome (checker, shortBlock, sizeof (shortBlock), Outcome::refused, "header only");
}

TEST (StateCorpus, FuzzTargetRequiresPlainDocumentsToBeAccepted)
{
    // What the writer saves, with non-ASCII text stored as character references.
    velquor::PlatformInfo::setOverrides (
        {[] { return juce::String::fromUTF8 ("Zo\xc3\xab \xf0\x9f\x8e\xb5"); },
         [] { return juce::String::fromUTF8 ("C:\\H\xc3\xb4te\\h\xc3\xb4te.exe"); }, nullptr});
    VelquorAudioProcessor effect;
    juce::MemoryBlock saved;
    effect.getStateInformation (saved);
    velquor::PlatformInfo::setOverrides ({});
    EXPECT_EQ (StateLoadChecker::requiredOutcome (saved.getData(), saved.getSize()), Outcome::accepted);

    const std::pair<const char*, std::optional<Outcome>> cases[] = {
        {"<settings/>", Outcome::accepted},
        {"\n<!-- saved by hand -->\n<?editor x?>\n<Settings a='1' b=\"&quot;&#x1F3B5;&#233;\" "
         ">t&amp;<!--c--></Settings>\n",
         Outcome::accepted},
        {"<other a=\"1\"/>", Outcome::refused},
        // Beyond the plain shape the fuzz target asks the reader's filter instead.
        {"<settings><child/></settings>", std::nullopt},
        {"<settings a=\"1\" a=\"2\"/>", std::nullopt},
        {"<settings a=\"&#xD800;\"/>", std::nullopt},
        {"<settings/><?pi?>", std::nullopt},
        {"<!DOCTYPE settings><settings/>", std::nullopt},
    };
    for (const auto& [document, outcome] : cases)
    {
        const auto block = textBlock (document);
        EXPECT_EQ (StateLoadChecker::requiredOutcome (block.getData(), block.getSize()), outcome) << document;
    }
}
} // namespace
