/*
 * Runs every GoogleTest case inside a global JUCE GUI environment.
 */
#include "EditorTestSupport.h"

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    ::testing::AddGlobalTestEnvironment (new editortest::JuceGuiEnvironment());
    return RUN_ALL_TESTS();
}
