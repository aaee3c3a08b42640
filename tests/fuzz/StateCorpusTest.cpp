// The fuzz target's properties on the seed corpus and on hand-made hostile blocks, in every build.
#include "StateLoadChecker.h"

#include <gtest/gtest.h>

namespace
{
using velquor::testing::StateLoadChecker;

juce::File corpusFolder()
{
    return juce::File (VELQUOR_STATE_CORPUS);
}

juce::MemoryBlock textBlock (const char* text)
{
    return StateLoadChecker::wrapAsStateBlock (text, std::strlen (text));
}

TEST (StateCorpus, EverySeedKeepsTheLoadProperties)
{
    StateLoadChecker checker;
    const auto seeds = corpusFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_GE (seeds.size(), 5);
    for (const auto& seed : seeds)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (seed.loadFileAsData (bytes)) << seed.getFullPathName();
        EXPECT_EQ (checker.check (bytes.getData(), bytes.getSize()), "") << seed.getFileName();
    }
}

TEST (StateCorpus, HostileBlocksKeepTheLoadProperties)
{
    StateLoadChecker checker;
    const char* const documents[] = {
        "<settings offset=\"\" xfade=\"nan\"/>",
        "<settings offset=\"1e400\" xfade=\"-1e400\" a=\"\"/>",
        "<settings offset=\"-inf\" xfade=\"inf\" offset=\"0.5\"/>",
        "<SETTINGS Offset=\"0.2\" zz=\"&#1;&#x7f;&lt;\"/>",
        "<settings offset=\"0.16665\" xfade=\"0.99995\"/>",
        "<settings offset=\"-0\" xfade=\"-0.0e5\"/>",
        "<settings offset=\"0.2\" a=\"&#x1",           // the parser steps past the end from here
        "<settings offset=\"0.2\" a=\"&#x41;&#65\"/>", // terminated references are fine
        "<settings>text<child offset=\"1\"/></settings>",
        "<other offset=\"1\"/>",
        "<settings offset=\"0.3\" xfade='0.4' samplerate=\"\" username=\"\xc3\xa9\xe2\x82\xac\"/>",
        "<settings",
        "<settings offset=\"0.2\" a=\"\xee",              // ends inside a multi-byte sequence
        "<settings offset=\"0.2\" a=\"\xff\"/>",          // no UTF-8 at all
        "<settings offset=\"0.2\"><?pi?>text</settings>", // JUCE's parser never returns from this
        "<?xml version=\"1.0\"?><?pi?> <settings offset=\"0.4\"/>",
        "<!DOCTYPE settings [<!ENTITY e \"<a>&e;</a>\">]><settings offset=\"0.2\">&e;</settings>",
        "",
    };
    for (const auto* document : documents)
    {
        const auto block = textBlock (document);
        EXPECT_EQ (checker.check (block.getData(), block.getSize()), "") << document;
    }

    // Headers that lie about the text: zero, negative and longer than the block.
    for (const int length : {0, -1, std::numeric_limits<int>::min(), 1 << 30})
    {
        auto block = textBlock ("<settings offset=\"0.1\"/>");
        static_cast<std::int32_t*> (block.getData())[1] = length;
        EXPECT_EQ (checker.check (block.getData(), block.getSize()), "") << length;
    }
    EXPECT_EQ (checker.check (nullptr, 0), "");
    const char shortBlock[8] = {0x56, 0x43, 0x32, 0x21, 1, 0, 0, 0};
    EXPECT_EQ (checker.check (shortBlock, sizeof (shortBlock)), "");
}
} // namespace
