#pragma once

#include "editor/KestranAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace editortest
{
/** Brings up JUCE's GUI side once for the whole test program. */
class JuceGuiEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override;
    void TearDown() override;

  private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

/** Runs the message loop on this thread for the given time, timers included. */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds; false if it still fails after the timeout,
    which is generous so that a loaded machine does not fail a test. */
bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 3000);

/** A mouse event on a component, as JUCE would deliver it. */
juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::ModifierKeys modifiers, juce::Point<float> mouseDownPosition,
                             int clicks = 1, bool dragged = false);

/** Presses the left button at start, drags straight up by the given distance in one step,
    and releases. extraModifiers apply to every event and to the modifier state JUCE tracks. */
void dragUp (juce::Component& component, juce::Point<float> start, float distance,
             int extraModifiers = juce::ModifierKeys::noModifiers);

/** One left-button click (press and release) at the centre of a component. */
void click (juce::Component& component, int extraModifiers = juce::ModifierKeys::noModifiers);

/** A double-click at the centre of a component. */
void doubleClick (juce::Component& component);

/** Paints a component and its children into an image, at the given scale. */
juce::Image render (juce::Component& component, float scale = 1.0f);

/** The number of dark marks met on a circle of the given radius about a centre (image pixels),
    walking once round from straight down. */
int countDarkMarksOnCircle (const juce::Image& image, juce::Point<float> centre, float radius);

bool isDark (juce::Colour colour);
} // namespace editortest
