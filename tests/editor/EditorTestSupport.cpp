/*
 * Helpers for editor tests. A global environment holds one JUCE GUI initialiser for the whole run,
 * and the message pumps dispatch the Linux system queue one message at a time up to a deadline.
 * The gesture helpers build mouse events and call a component's handlers directly while JUCE's
 * tracked modifiers are set. The image helpers snapshot a component and count dark runs along a
 * circle.
 */
#include "EditorTestSupport.h"

namespace juce
{
// JUCE's own message pump for one message, defined in its Linux messaging code. Modal loops are
// off in this build, so runDispatchLoopUntil() is not available.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace editortest
{
void JuceGuiEnvironment::SetUp()
{
    // One initialiser spans every test; TearDown releases it after the last.
    juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void JuceGuiEnvironment::TearDown()
{
    juce.reset();
}

void pumpMessages (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

bool pumpUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;

    // The condition is tested before any dispatch, so one that is already true returns true at
    // once; false means the deadline passed first.
    while (!condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return false;

        if (!juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position,
                             juce::ModifierKeys modifiers, juce::Point<float> mouseDownPosition, int clicks,
                             bool dragged)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, modifiers,
                             juce::MouseInputSource::defaultPressure,
                             juce::MouseInputSource::defaultOrientation,
                             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                             juce::MouseInputSource::defaultTiltY, &component, &component, now,
                             mouseDownPosition, now, clicks, dragged);
}

namespace
{
/** Sets the modifier state JUCE tracks for the length of a gesture. */
struct ScopedModifiers
{
    explicit ScopedModifiers (juce::ModifierKeys modifiers)
    {
        juce::ModifierKeys::currentModifiers = modifiers;
    }
    ~ScopedModifiers() { juce::ModifierKeys::currentModifiers = {}; }
};
} // namespace

void dragUp (juce::Component& component, juce::Point<float> start, float distance, int extraModifiers)
{
    // Handlers see the left button held during the press, while the mouseUp event carries only the
    // extra modifiers.
    const juce::ModifierKeys held (extraModifiers | juce::ModifierKeys::leftButtonModifier);
    const ScopedModifiers scoped (held);
    // Upward is negative y: a start at (10, 50) with distance 30 ends at (10, 20).
    const auto end = start.translated (0.0f, -distance);

    component.mouseDown (mouseEvent (component, start, held, start));
    component.mouseDrag (mouseEvent (component, end, held, start, 1, true));
    component.mouseUp (mouseEvent (component, end, juce::ModifierKeys (extraModifiers), start, 1, true));
}

void click (juce::Component& component, int extraModifiers)
{
    const juce::ModifierKeys held (extraModifiers | juce::ModifierKeys::leftButtonModifier);
    const ScopedModifiers scoped (held);
    const auto centre = component.getLocalBounds().getCentre().toFloat();

    component.mouseDown (mouseEvent (component, centre, held, centre));
    component.mouseUp (mouseEvent (component, centre, juce::ModifierKeys (extraModifiers), centre));
}

void doubleClick (juce::Component& component)
{
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);
    const auto centre = component.getLocalBounds().getCentre().toFloat();

    // The first press goes through click() with a count of 1, then a second press with a count of
    // 2 ends in mouseDoubleClick(); the second press runs with no modifiers set in JUCE's tracked
    // state.
    click (component);
    component.mouseDown (mouseEvent (component, centre, held, centre, 2));
    component.mouseUp (mouseEvent (component, centre, {}, centre, 2));
    component.mouseDoubleClick (mouseEvent (component, centre, {}, centre, 2));
}

juce::Image render (juce::Component& component, float scale)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, scale);
}

bool isDark (juce::Colour colour)
{
    // Red, green and blue must each be under 0x20; alpha is not checked.
    constexpr juce::uint8 darkLimit = 0x20;
    return colour.getRed() < darkLimit && colour.getGreen() < darkLimit && colour.getBlue() < darkLimit;
}

int countDarkMarksOnCircle (const juce::Image& image, juce::Point<float> centre, float radius)
{
    constexpr int samples = 7200; // 0.05 degree apart
    int marks = 0;
    bool inMark = false;

    for (int i = 0; i <= samples; ++i)
    {
        // Sampling starts at the bottom of the circle (pi in JUCE's angle, which is zero at the
        // top) and goes once round.
        const float angle = juce::MathConstants<float>::pi +
                            juce::MathConstants<float>::twoPi * static_cast<float> (i) / samples;
        const auto point = centre.getPointOnCircumference (radius, angle).roundToInt();
        const bool dark = isDark (image.getPixelAt (point.x, point.y));

        // Each light-to-dark change counts one mark, so dark, dark, light, dark gives 2.
        if (dark && !inMark)
            ++marks;

        inMark = dark;
    }

    return marks;
}
} // namespace editortest
