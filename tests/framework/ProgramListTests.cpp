/*
 * Checks the program list of RecordingProcessor with its effect parameters added, using the first
 * parameter's normalised value to show whether a program's attributes were applied. A program is
 * only loaded while no control update is pending, so tests first run a one-frame block to serve
 * the request left by construction, and a successful load raises a new request. The tests cover
 * the lone default program, renaming, loading only once, unparsable text and indices outside the
 * list.
 */
#include "TestProcessors.h"

#include <gtest/gtest.h>

namespace
{
class ProgramList : public testing::Test
{
  protected:
    void SetUp() override { processor.addEffectParameters(); }

    // Serves the pending control update; setCurrentProgram records a choice but does not load it
    // while one is pending.
    void serveControlUpdate()
    {
        juce::AudioBuffer<float> buffer (2, 1);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
    }

    // Normalised value of the first parameter, 0.5 until a program or a test changes it.
    float offset() { return processor.getParameters()[0]->getValue(); }

    RecordingProcessor processor;
};

TEST_F (ProgramList, NewProcessorHasTheDefaultProgram)
{
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    // Renaming is ignored: the name stays and the list keeps its single entry.
    processor.changeProgramName (0, "Renamed");
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.programs.size(), 1u);
}

TEST_F (ProgramList, OnlyTheDefaultProgramIsNeverLoaded)
{
    serveControlUpdate();
    processor.setCurrentProgram (0);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    // Program 0 is never loaded, so lastLoadedProgram stays -1 and no update is requested.
    EXPECT_EQ (processor.lastLoadedProgram, -1);
    EXPECT_FALSE (processor.needsControlUpdate);
}

TEST_F (ProgramList, ChoosingAProgramLoadsItsAttributesOnce)
{
    // Each entry is a name and an attribute text; Late sets the first parameter to 1 and adds the
    // unknown key tag.
    processor.programs = {{"Default", ""}, {"Late", R"(offset="1" tag="late")"}, {"Bare", ""}};

    // A pending control update blocks the load, but the choice is recorded.
    processor.setCurrentProgram (1);
    EXPECT_EQ (processor.getCurrentProgram(), 1);
    EXPECT_FLOAT_EQ (offset(), 0.5f);

    serveControlUpdate();
    processor.setCurrentProgram (1);
    // Once the request is served the same choice loads: the parameter moves, the unknown key lands
    // in settingsMap and a new update is requested.
    EXPECT_FLOAT_EQ (offset(), 1.0f);
    EXPECT_EQ (processor.settingsMap["tag"], "late");
    EXPECT_TRUE (processor.needsControlUpdate);

    // The program loaded last is not loaded again.
    serveControlUpdate();
    // After a manual change, choosing program 1 again leaves 0 because the program loaded last is
    // skipped, with no new request.
    processor.getParameters()[0]->setValue (0.0f);
    processor.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (offset(), 0.0f);
    EXPECT_FALSE (processor.needsControlUpdate);

    // An empty attribute text keeps every parameter and empties the map.
    processor.setCurrentProgram (2);
    EXPECT_FLOAT_EQ (offset(), 0.0f);
    EXPECT_TRUE (processor.settingsMap.empty());
    EXPECT_TRUE (processor.needsControlUpdate);
    EXPECT_EQ (processor.lastLoadedProgram, 2);
}

TEST_F (ProgramList, UnparsableProgramIsNotRetried)
{
    // The unterminated quote makes the text unparsable; the program still counts as loaded, so
    // nothing is applied, no update is requested and choosing it again does nothing.
    processor.programs = {{"Default", ""}, {"Broken", R"(offset="1)"}};
    serveControlUpdate();
    processor.setCurrentProgram (1);
    EXPECT_FLOAT_EQ (offset(), 0.5f);
    EXPECT_EQ (processor.lastLoadedProgram, 1);
    EXPECT_FALSE (processor.needsControlUpdate);
}

TEST_F (ProgramList, IndicesOutsideTheListAreHarmless)
{
    processor.programs = {{"Default", ""}, {"Other", R"(offset="1")"}};
    serveControlUpdate();
    // Both indices are outside the list: nothing loads, the current index reports the last one
    // given, and a name lookup returns an empty string.
    processor.setCurrentProgram (7);
    processor.setCurrentProgram (-1);
    EXPECT_EQ (processor.getCurrentProgram(), -1);
    EXPECT_EQ (processor.getProgramName (7), "");
    EXPECT_FLOAT_EQ (offset(), 0.5f);
}
} // namespace
