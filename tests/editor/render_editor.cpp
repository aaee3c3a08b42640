// Writes the editor as a host would first show it, as a PNG, for a person to look at.
// Usage: render_editor <output.png> [offset 0..1] [crossfade 0..1] [scale]

#include "editor/KestranAudioProcessorEditor.h"

#include <iostream>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

int main (int argc, char** argv)
{
    if (argc < 2)
    {
        std::cerr << "usage: render_editor <output.png> [offset 0..1] [crossfade 0..1] [scale]\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI gui;
    const juce::File output = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);

    VelquorAudioProcessor processor;
    if (argc > 2)
        static_cast<juce::AudioProcessorParameter*> (processor.timeOffset)
            ->setValue (juce::String (argv[2]).getFloatValue());
    if (argc > 3)
        static_cast<juce::AudioProcessorParameter*> (processor.crossfade)
            ->setValue (juce::String (argv[3]).getFloatValue());
    const float scale = argc > 4 ? juce::String (argv[4]).getFloatValue() : 1.0f;

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());

    // Let the editor's timer bring the parameter values into the knobs.
    const auto end = juce::Time::getMillisecondCounterHiRes() + 100.0;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);

    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, scale);
    output.deleteFile();
    juce::FileOutputStream stream (output);
    juce::PNGImageFormat png;

    if (!stream.openedOk() || !png.writeImageToStream (image, stream))
    {
        std::cerr << "could not write " << output.getFullPathName() << "\n";
        return 1;
    }

    std::cout << output.getFullPathName() << "\n";
    return 0;
}
