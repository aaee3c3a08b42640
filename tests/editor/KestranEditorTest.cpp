#include "EditorTestSupport.h"
#include "ParameterWatcher.h"

#include <memory>

using editortest::countDarkMarksOnCircle;
using editortest::pumpMessages;

namespace
{
constexpr juce::uint32 background = 0xff4c4043;

// Knob centres and radii in editor pixels: each knob's area is its bounds less the 20-pixel
// value box, R is 0.4 of the area's shorter side, and the centre lies 6 pixels below its middle.
const juce::Point<float> offsetCentre{100.0f, 146.0f};
constexpr float offsetRadius = 56.0f;
const juce::Point<float> crossfadeCentre{208.0f, 146.0f};
constexpr float crossfadeRadius = 24.0f;

class KestranEditor : public ::testing::Test
{
  protected:
    KestranEditor()
    {
        editor.reset (dynamic_cast<KestranAudioProcessorEditor*> (processor.createEditor()));
        processor.needsControlUpdate = false;
    }

    /** Runs the message loop until the timer has brought both parameter values into the knobs. */
    void waitForKnobsToFollow()
    {
        // The knob shows the parameter's value on its own grid of steps.
        const auto follows = [] (const ParameterSlider& knob)
        {
            const auto value = static_cast<double> (knob.parameter->get());
            const auto step = knob.getInterval();
            const auto shown = step > 0.0 ? step * std::floor (value / step + 0.5) : value;
            return std::abs (knob.getValue() - shown) < 1e-9;
        };

        const bool followed = editortest::pumpUntil (
            [&] { return follows (editor->timeOffsetSlider) && follows (editor->crossfadeSlider); });
        ASSERT_TRUE (followed);
        processor.needsControlUpdate = false;
    }

    /** The host's automation path: the value changes, nobody is told. */
    static void automate (juce::AudioProcessorParameter& parameter, float value)
    {
        parameter.setValue (value);
    }

    VelquorAudioProcessor processor;
    std::unique_ptr<KestranAudioProcessorEditor> editor;
};

TEST_F (KestranEditor, IsAFixedWindowWithTwoKnobs)
{
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (editor->getWidth(), 270);
    EXPECT_EQ (editor->getHeight(), 255);
    EXPECT_FALSE (editor->isResizable());

    EXPECT_EQ (editor->timeOffsetSlider.getBounds(), juce::Rectangle<int> (20, 70, 160, 160));
    EXPECT_EQ (editor->crossfadeSlider.getBounds(), juce::Rectangle<int> (168, 110, 80, 80));
    EXPECT_EQ (editor->timeOffsetSlider.parameter, processor.timeOffset);
    EXPECT_EQ (editor->crossfadeSlider.parameter, processor.crossfade);
    EXPECT_NE (dynamic_cast<VelquorLookAndFeel*> (&editor->crossfadeSlider.getLookAndFeel()), nullptr);

    // Where the two overlap, the crossfade knob takes the mouse.
    editor->setVisible (true);
    EXPECT_EQ (editor->getComponentAt (174, 150), &editor->crossfadeSlider);
    EXPECT_EQ (editor->getComponentAt (166, 150), &editor->timeOffsetSlider);
}

TEST_F (KestranEditor, EveryOpeningMakesAFreshEditor)
{
    std::unique_ptr<juce::AudioProcessorEditor> second (processor.createEditor());
    EXPECT_NE (second.get(), editor.get());
    EXPECT_NE (dynamic_cast<KestranAudioProcessorEditor*> (second.get()), nullptr);
}

TEST_F (KestranEditor, KnobsStandAtZeroUntilTheFirstTick)
{
    EXPECT_DOUBLE_EQ (editor->timeOffsetSlider.getValue(), 0.0);
    EXPECT_EQ (editor->timeOffsetSlider.getTextFromValue (editor->timeOffsetSlider.getValue()), "-1 bar");
    EXPECT_DOUBLE_EQ (editor->crossfadeSlider.getValue(), 0.0);

    waitForKnobsToFollow();

    EXPECT_DOUBLE_EQ (editor->timeOffsetSlider.getValue(), 0.5);
    EXPECT_NEAR (editor->crossfadeSlider.getValue(), 0.31, 1e-7);
    auto* offsetBox = dynamic_cast<juce::Label*> (editor->timeOffsetSlider.getChildComponent (0));
    ASSERT_NE (offsetBox, nullptr);
    EXPECT_EQ (offsetBox->getText(), "now");
}

TEST_F (KestranEditor, AutomationShowsAtTheNextTickAndGoesNowhere)
{
    waitForKnobsToFollow();
    ParameterWatcher offsetWatch (*processor.timeOffset);
    ParameterWatcher crossfadeWatch (*processor.crossfade);

    automate (*processor.timeOffset, 1.0f);
    automate (*processor.crossfade, 0.75f);
    EXPECT_DOUBLE_EQ (editor->timeOffsetSlider.getValue(), 0.5); // nothing is pushed
    waitForKnobsToFollow();

    EXPECT_DOUBLE_EQ (editor->timeOffsetSlider.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (editor->crossfadeSlider.getValue(), 0.75);
    EXPECT_TRUE (offsetWatch.values.empty());
    EXPECT_TRUE (crossfadeWatch.values.empty());
    EXPECT_FALSE (processor.needsControlUpdate.load());

    // Values between the offset's choices show the nearest choice.
    automate (*processor.timeOffset, 0.6f);
    waitForKnobsToFollow();
    EXPECT_NEAR (editor->timeOffsetSlider.getValue(), 4.0 / 6.0, 1e-12);
    EXPECT_FLOAT_EQ (processor.timeOffset->get(), 0.6f);
}

TEST_F (KestranEditor, TurningAKnobSetsItsParameterForTheHost)
{
    waitForKnobsToFollow();
    ParameterWatcher watch (*processor.crossfade);
    auto& knob = editor->crossfadeSlider;
    const auto start = knob.getLocalBounds().getCentre().toFloat();
    const juce::ModifierKeys held (juce::ModifierKeys::leftButtonModifier);

    knob.mouseDown (editortest::mouseEvent (knob, start, held, start));
    for (int step = 1; step <= 4; ++step)
        knob.mouseDrag (
            editortest::mouseEvent (knob, start.translated (0.0f, -10.0f * step), held, start, 1, true));
    knob.mouseUp (editortest::mouseEvent (knob, start.translated (0.0f, -40.0f), {}, start, 1, true));

    ASSERT_EQ (watch.values.size(), 4u);
    for (size_t i = 0; i < watch.values.size(); ++i)
        EXPECT_FLOAT_EQ (watch.values[i], static_cast<float> (0.31f + 0.04 * static_cast<double> (i + 1)));
    EXPECT_FLOAT_EQ (processor.crossfade->get(), static_cast<float> (knob.getValue()));
    EXPECT_EQ (watch.gestures, 0);
    EXPECT_TRUE (processor.needsControlUpdate.load());
}

TEST_F (KestranEditor, ResetByDoubleClickOrCtrlClickReachesTheHost)
{
    automate (*processor.timeOffset, 1.0f);
    waitForKnobsToFollow();
    ParameterWatcher watch (*processor.timeOffset);

    editortest::doubleClick (editor->timeOffsetSlider);
    ASSERT_EQ (watch.values.size(), 1u);
    EXPECT_FLOAT_EQ (watch.values[0], 0.5f);
    EXPECT_FLOAT_EQ (processor.timeOffset->get(), 0.5f);
    EXPECT_TRUE (processor.needsControlUpdate.exchange (false));

    automate (*processor.timeOffset, 0.0f);
    waitForKnobsToFollow();
    editortest::click (editor->timeOffsetSlider, juce::ModifierKeys::ctrlModifier);
    EXPECT_FLOAT_EQ (processor.timeOffset->get(), 0.5f);
    EXPECT_TRUE (processor.needsControlUpdate.load());
    EXPECT_EQ (watch.gestures, 0);
}

TEST_F (KestranEditor, WheelTurnsTheOffsetKnobOneChoiceAtATime)
{
    waitForKnobsToFollow();
    ParameterWatcher watch (*processor.timeOffset);
    auto& knob = editor->timeOffsetSlider;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();

    juce::MouseWheelDetails wheel{};
    wheel.deltaY = 0.01f; // a small nudge still moves by one step
    knob.mouseWheelMove (editortest::mouseEvent (knob, centre, {}, centre), wheel);

    ASSERT_EQ (watch.values.size(), 1u);
    EXPECT_FLOAT_EQ (watch.values[0], static_cast<float> (4.0 / 6.0));
    EXPECT_EQ (watch.gestures, 0);
    EXPECT_TRUE (processor.needsControlUpdate.load());
}

TEST_F (KestranEditor, KnobsFollowAboutThirtyTimesASecond)
{
    waitForKnobsToFollow();
    auto& knob = editor->crossfadeSlider;
    constexpr double measuredMs = 1000.0;

    // Each change is made as soon as the last one shows, so every tick shows exactly one.
    int shown = 0;
    float value = 1.0f;
    const auto end = juce::Time::getMillisecondCounterHiRes() + measuredMs;

    for (double left = measuredMs; left > 0.0; left = end - juce::Time::getMillisecondCounterHiRes())
    {
        automate (*processor.crossfade, value);

        if (editortest::pumpUntil ([&] { return knob.getValue() == static_cast<double> (value); },
                                   static_cast<int> (left)))
        {
            ++shown;
            value = 1.0f - value;
        }
    }

    // A tick every 33 ms makes 30; the wide margin is for a busy or sanitized run, which only
    // ever slows it, and still tells about thirty from one or two a second.
    EXPECT_GE (shown, 10);
    EXPECT_LE (shown, 31);
}

/** Runs the message loop for a while the first time a knob's children change, which happens
    while the closing editor hands its knobs back to JUCE's default look: a tick still due would
    run then and copy the parameter into the knob. */
struct MessagesWhileClosing : juce::ComponentListener
{
    explicit MessagesWhileClosing (juce::Slider& knobToWatch) : knob (knobToWatch)
    {
        knob.addComponentListener (this);
    }

    void componentChildrenChanged (juce::Component&) override
    {
        if (ran)
            return;

        ran = true;
        pumpMessages (200);
        valueAfterwards = knob.getValue();
    }

    juce::Slider& knob; // dies with the editor; the listener is never removed from it
    bool ran = false;
    double valueAfterwards = -1.0;
};

TEST_F (KestranEditor, ClosingStopsTheTimer)
{
    waitForKnobsToFollow();
    automate (*processor.timeOffset, 1.0f); // the next tick would move the knob from 0.5
    MessagesWhileClosing closing (editor->timeOffsetSlider);

    editor.reset();

    ASSERT_TRUE (closing.ran);
    EXPECT_DOUBLE_EQ (closing.valueAfterwards, 0.5) << "a tick ran while the window closed";
}

TEST_F (KestranEditor, VersionLineNamesTheBuildAndTheMaker)
{
    EXPECT_EQ (KestranAudioProcessorEditor::versionLine(), "beta version 242 - https://www.velquor.example");
}

/** Whether any pixel of an area has exactly or nearly the given grey level. */
bool hasGreyNear (const juce::Image& image, juce::Rectangle<int> area, int level, int tolerance)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt (x, y);
            if (std::abs (c.getRed() - level) <= tolerance && std::abs (c.getGreen() - level) <= tolerance &&
                std::abs (c.getBlue() - level) <= tolerance)
                return true;
        }
    return false;
}

/** The columns, within an area, that hold any pixel unlike the given colour. */
juce::Range<int> inkedColumns (const juce::Image& image, juce::Rectangle<int> area, juce::uint32 colour)
{
    int first = -1;
    int last = -1;
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (image.getPixelAt (x, y).getARGB() != colour)
            {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last + 1};
}

TEST_F (KestranEditor, PaintsBandTitleVersionAndNames)
{
    waitForKnobsToFollow();
    const auto image = editortest::render (*editor);
    ASSERT_EQ (image.getWidth(), 270);
    ASSERT_EQ (image.getHeight(), 255);

    EXPECT_EQ (image.getPixelAt (0, 254).getARGB(), background);
    EXPECT_EQ (image.getPixelAt (269, 60).getARGB(), background);
    EXPECT_EQ (image.getPixelAt (3, 100).getARGB(), background);

    // The band covers rows 0 to 24; at its edges nothing but black.
    for (int y = 0; y < 25; ++y)
    {
        EXPECT_EQ (image.getPixelAt (0, y).getARGB(), 0xff000000u) << y;
        EXPECT_EQ (image.getPixelAt (3, y).getARGB(), 0xff000000u) << y;
    }
    EXPECT_EQ (image.getPixelAt (0, 25).getARGB(), background);

    // The title, light grey in the band and centred a little right of the middle.
    EXPECT_TRUE (hasGreyNear (image, {7, 6, 263, 14}, 0xd0, 2));
    const auto title = inkedColumns (image, {0, 0, 270, 25}, 0xff000000);
    ASSERT_FALSE (title.isEmpty());
    EXPECT_NEAR ((title.getStart() + title.getEnd()) * 0.5, 138.5, 2.0);

    // The version line, black under the band.
    const auto version = inkedColumns (image, {0, 27, 270, 14}, background);
    ASSERT_FALSE (version.isEmpty());
    EXPECT_TRUE (hasGreyNear (image, {7, 27, 263, 14}, 0x00, 0));
    EXPECT_NEAR ((version.getStart() + version.getEnd()) * 0.5, 138.5, 2.0);

    // The parameter names, white over the knobs.
    EXPECT_TRUE (hasGreyNear (image, {20, 60, 160, 10}, 0xff, 0));
    EXPECT_TRUE (hasGreyNear (image, {168, 100, 80, 10}, 0xff, 0));
}

/** Whether the knob's light pointer covers the point at a fraction of R along an angle. */
bool pointerAt (const juce::Image& image, juce::Point<float> centre, float radius, float angle, float scale)
{
    const auto p = (centre.getPointOnCircumference (0.52f * radius, angle) * scale).roundToInt();
    const auto c = image.getPixelAt (p.x, p.y);
    return c.getRed() > 0xe0 && c.getGreen() > 0xe0 && c.getBlue() > 0xe0;
}

TEST_F (KestranEditor, KnobsShowTheirValuesAndTicks)
{
    constexpr float scale = 4.0f;
    constexpr float pi = juce::MathConstants<float>::pi;
    const float startAngle = 1.2f * pi;
    const float upAngle = 2.0f * pi;

    waitForKnobsToFollow(); // "now": straight up
    auto image = editortest::render (*editor, scale);
    EXPECT_TRUE (pointerAt (image, offsetCentre, offsetRadius, upAngle, scale));
    EXPECT_FALSE (pointerAt (image, offsetCentre, offsetRadius, startAngle, scale));

    EXPECT_EQ (countDarkMarksOnCircle (image, offsetCentre * scale, 0.91f * offsetRadius * scale), 7);
    EXPECT_EQ (countDarkMarksOnCircle (image, crossfadeCentre * scale, 0.91f * crossfadeRadius * scale), 11);

    automate (*processor.timeOffset, 0.0f); // "-1 bar": toward the start of the sweep
    automate (*processor.crossfade, 1.0f);  // the end of the sweep
    waitForKnobsToFollow();
    image = editortest::render (*editor, scale);
    EXPECT_TRUE (pointerAt (image, offsetCentre, offsetRadius, startAngle, scale));
    EXPECT_FALSE (pointerAt (image, offsetCentre, offsetRadius, upAngle, scale));
    EXPECT_TRUE (pointerAt (image, crossfadeCentre, crossfadeRadius, 2.8f * pi, scale));

    // The face of the crossfade knob: light above its centre, darker below.
    const auto faceTop = (crossfadeCentre.translated (-3.0f, -0.6f * crossfadeRadius) * scale).roundToInt();
    const auto faceBottom = (crossfadeCentre.translated (0.0f, 0.7f * crossfadeRadius) * scale).roundToInt();
    EXPECT_NEAR (image.getPixelAt (faceTop.x, faceTop.y).getRed(), 0x9e, 4);
    EXPECT_NEAR (image.getPixelAt (faceBottom.x, faceBottom.y).getRed(), 0x79, 4);
}
} // namespace
