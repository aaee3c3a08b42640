/*
 * Tests the knob class ParameterSlider apart from any editor, bound to parameters built here.
 * BoundKnob owns a parameter together with a knob attached to it. The editortest helpers hand
 * synthetic mouse events straight to the knob, with no window or message loop. The tests check how
 * the knob's range and step follow from the parameter, its value text and box, drag sensitivity
 * with and without Alt, snapping to choices and resetting to the default. The last test checks
 * that none of this writes the parameter.
 */
#include "EditorTestSupport.h"

#include <memory>

using editortest::click;
using editortest::doubleClick;
using editortest::dragUp;

namespace
{
// Seven names, so the offset knob's steps fall at multiples of 1/6, from "-1 bar" at 0 to "+1 bar"
// at 1.
const std::vector<std::string> offsetTexts{"-1 bar",  "-2 beats", "-1 beat", "now",
                                           "+1 beat", "+2 beats", "+1 bar"};

// The tests read this parameter's default back as 0.5, where "now" stands, the fourth of the seven
// texts.
std::unique_ptr<juce::AudioParameterFloatVelquor> makeOffset()
{
    return std::make_unique<juce::AudioParameterFloatVelquor> ("offset", "Time offset", 0.0f, 1.0f, 3,
                                                               offsetTexts, 7);
}

// Starts at 0.31 of its range, which the tests show as "1 ms"; 0 shows as "100 micros" and 1 as
// "200 ms".
std::unique_ptr<juce::AudioParameterFloatVelquor> makeCrossfade()
{
    return std::make_unique<juce::AudioParameterFloatVelquor> ("xfade", "Crossfade", 0.00010001f, 0.20001f,
                                                               0.31f, juce::DisplayMode::timeSpan, "s");
}

/** A knob laid out as the editor lays out the crossfade knob, bound to a parameter. */
struct BoundKnob
{
    explicit BoundKnob (std::unique_ptr<juce::AudioParameterFloatVelquor> p,
                        juce::Rectangle<int> bounds = {0, 0, 80, 80})
        : parameter (std::move (p))
    {
        knob.setBounds (bounds);
        knob.attachToParameter (parameter.get());
    }

    // Declared before the knob, so it is destroyed after it and outlives the pointer the knob
    // holds.
    std::unique_ptr<juce::AudioParameterFloatVelquor> parameter;
    ParameterSlider knob;
};

juce::Point<float> knobCentre (const ParameterSlider& knob)
{
    return knob.getLocalBounds().getCentre().toFloat();
}

// maximum and interval are what the knob, working in normalised 0 to 1, must derive from the
// parameter.
struct RangeCase
{
    const char* what;
    std::function<std::unique_ptr<juce::AudioParameterFloatVelquor>()> make;
    double maximum;
    double interval;
};

// Lets gtest name a failing case by its label rather than dumping the struct's bytes.
void PrintTo (const RangeCase& c, std::ostream* os)
{
    *os << c.what;
}

class KnobRange : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P (KnobRange, FollowsTheParameter)
{
    BoundKnob bound (GetParam().make());

    EXPECT_DOUBLE_EQ (bound.knob.getMinimum(), 0.0);
    EXPECT_DOUBLE_EQ (bound.knob.getMaximum(), GetParam().maximum);
    EXPECT_DOUBLE_EQ (bound.knob.getInterval(), GetParam().interval);
}

// The 0 to 10 range does not reach the knob, which stays normalised; only numChoices, set after
// construction, varies.
std::unique_ptr<juce::AudioParameterFloatVelquor> general (int choiceCount)
{
    auto p = std::make_unique<juce::AudioParameterFloatVelquor> ("g", "General", 0.0f, 10.0f, 0.5f,
                                                                 juce::DisplayMode::linear, "");
    p->numChoices = choiceCount;
    return p;
}

// Names the choices c0, c1 and so on, so the count of texts and the declared choice count can
// differ.
std::unique_ptr<juce::AudioParameterFloatVelquor> choiceList (int textCount, int choiceCount)
{
    std::vector<std::string> texts;
    for (int i = 0; i < textCount; ++i)
        texts.push_back ("c" + std::to_string (i));
    return std::make_unique<juce::AudioParameterFloatVelquor> ("c", "Choice", 0.0f, 1.0f, 0, texts,
                                                               choiceCount);
}

// With n choices the step is 1/(n-1): 7 give 1/6 and 5 give 0.25. With 9 declared but 7 named, the
// step is 1/8 and the knob stops at 6/8 = 0.75. One or no choices give a continuous knob.
INSTANTIATE_TEST_SUITE_P (
    Parameters, KnobRange,
    ::testing::Values (RangeCase{"offset", makeOffset, 1.0, 1.0 / 6.0},
                       RangeCase{"crossfade", makeCrossfade, 1.0, 0.0},
                       RangeCase{"fiveSteps", [] { return general (5); }, 1.0, 0.25},
                       RangeCase{"oneStep", [] { return general (1); }, 1.0, 0.0},
                       RangeCase{"noSteps", [] { return general (0); }, 1.0, 0.0},
                       // More choices declared than named: the knob stops at the last named one.
                       RangeCase{"sevenOfNine", [] { return choiceList (7, 9); }, 0.75, 0.125},
                       // Nothing to choose between: a continuous knob rather than a division by zero.
                       RangeCase{"singleChoice", [] { return choiceList (1, 1); }, 1.0, 0.0},
                       RangeCase{"noChoiceCount", [] { return choiceList (3, 0); }, 1.0, 0.0}),
    [] (const auto& testInfo) { return std::string (testInfo.param.what); });

// Without a parameter the knob keeps JUCE's default range and has no double-click reset.
TEST (ParameterSlider, UnboundKnobIsAPlainRotarySlider)
{
    ParameterSlider knob;

    EXPECT_EQ (knob.parameter, nullptr);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryVerticalDrag);
    EXPECT_DOUBLE_EQ (knob.getMaximum(), 10.0); // JUCE's default range
    EXPECT_FALSE (knob.isDoubleClickReturnEnabled());
}

// The knob still reads 0 while the parameter holds 0.5, so only text conversion comes from the
// binding.
TEST (ParameterSlider, BindingShowsTheParameterTextAndLeavesValuesAlone)
{
    BoundKnob bound (makeOffset(), {20, 70, 160, 160});

    // Binding neither moves the knob nor writes the parameter.
    EXPECT_DOUBLE_EQ (bound.knob.getValue(), 0.0);
    EXPECT_FLOAT_EQ (bound.parameter->get(), 0.5f);
    EXPECT_EQ (bound.knob.getTextFromValue (bound.knob.getValue()), "-1 bar");
    EXPECT_EQ (bound.knob.getTextFromValue (0.5), "now");
    EXPECT_EQ (bound.knob.getTextFromValue (1.0), "+1 bar");

    BoundKnob crossfade (makeCrossfade());
    EXPECT_EQ (crossfade.knob.getTextFromValue (0.31), "1 ms");
    EXPECT_EQ (crossfade.knob.getTextFromValue (1.0), "200 ms");
}

// 100 micros is the text for the knob's unmoved 0, not the parameter's 0.31.
TEST (ParameterSlider, ValueBoxIsBelowReadOnlyAndTinted)
{
    BoundKnob bound (makeCrossfade());
    auto& knob = bound.knob;

    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_FALSE (knob.isTextBoxEditable());
    EXPECT_EQ (knob.getTextBoxWidth(), 100);
    EXPECT_EQ (knob.getTextBoxHeight(), 20);
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxOutlineColourId), juce::Colours::transparentBlack);
    EXPECT_EQ (knob.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xff909090u);

    // Neither a click nor a double-click on the box opens an editor on it.
    auto* box = dynamic_cast<juce::Label*> (knob.getChildComponent (0));
    ASSERT_NE (box, nullptr);
    EXPECT_FALSE (box->isEditableOnSingleClick());
    EXPECT_FALSE (box->isEditableOnDoubleClick());
    editortest::click (*box);
    editortest::doubleClick (*box);
    EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (box->getText(), "100 micros");
}

// 250 pixels span the whole range: 125 up from 0 give 0.5, and 50 down from there give 0.5 - 0.2 =
// 0.3.
TEST (ParameterSlider, DragUpCoversTheRangeIn250Pixels)
{
    BoundKnob bound (makeCrossfade());
    auto& knob = bound.knob;

    dragUp (knob, knobCentre (knob), 125.0f);
    EXPECT_NEAR (knob.getValue(), 0.5, 1e-9);

    dragUp (knob, knobCentre (knob), -50.0f);
    EXPECT_NEAR (knob.getValue(), 0.3, 1e-9);

    // Stops at both ends.
    knob.setValue (0.0);
    dragUp (knob, knobCentre (knob), 400.0f);
    EXPECT_DOUBLE_EQ (knob.getValue(), 1.0);
    dragUp (knob, knobCentre (knob), -600.0f);
    EXPECT_DOUBLE_EQ (knob.getValue(), 0.0);
}

// With Alt the drag is ten times finer: 125 pixels give 0.05 instead of 0.5.
TEST (ParameterSlider, AltAtDragStartGivesFineControl)
{
    BoundKnob bound (makeCrossfade());
    auto& knob = bound.knob;

    dragUp (knob, knobCentre (knob), 125.0f, juce::ModifierKeys::altModifier);
    EXPECT_NEAR (knob.getValue(), 0.05, 1e-9);

    // The next drag without Alt is coarse again.
    knob.setValue (0.0);
    dragUp (knob, knobCentre (knob), 125.0f);
    EXPECT_NEAR (knob.getValue(), 0.5, 1e-9);
}

TEST (ParameterSlider, AltPressedDuringADragKeepsItsExtent)
{
    BoundKnob bound (makeCrossfade());
    auto& knob = bound.knob;
    const auto start = knobCentre (knob);
    const juce::ModifierKeys button (juce::ModifierKeys::leftButtonModifier);
    const juce::ModifierKeys buttonAndAlt (juce::ModifierKeys::leftButtonModifier |
                                           juce::ModifierKeys::altModifier);

    // The knob may read the modifiers JUCE tracks as well as those in the event, so both are set
    // to match and are cleared afterwards so that later tests start clean.
    juce::ModifierKeys::currentModifiers = button;
    knob.mouseDown (editortest::mouseEvent (knob, start, button, start));
    juce::ModifierKeys::currentModifiers = buttonAndAlt;
    knob.mouseDrag (editortest::mouseEvent (knob, start.translated (0, -50), buttonAndAlt, start, 1, true));
    knob.mouseDrag (editortest::mouseEvent (knob, start.translated (0, -100), buttonAndAlt, start, 1, true));
    knob.mouseUp (editortest::mouseEvent (knob, start.translated (0, -100), {}, start, 1, true));
    juce::ModifierKeys::currentModifiers = {};

    // Alt arrives after the press, so the whole 100 pixels count at full speed: 100 / 250 = 0.4.
    EXPECT_NEAR (knob.getValue(), 0.4, 1e-9);
}

TEST (ParameterSlider, OffsetKnobSnapsToItsSevenChoices)
{
    BoundKnob bound (makeOffset(), {20, 70, 160, 160});
    auto& knob = bound.knob;
    std::set<double> reached;

    // Drags of 0 to 260 pixels from 0 cover the whole range; whatever the distance, the value must
    // land on one of the seven steps.
    for (int distance = 0; distance <= 260; distance += 5)
    {
        knob.setValue (0.0);
        dragUp (knob, knobCentre (knob), static_cast<float> (distance));
        reached.insert (knob.getValue());
    }

    ASSERT_EQ (reached.size(), 7u);
    int index = 0;
    // std::set keeps the reached values in ascending order, so the i-th value must be i/6 and
    // carry the i-th text.
    for (auto value : reached)
    {
        EXPECT_NEAR (value, index / 6.0, 1e-12);
        EXPECT_EQ (knob.getTextFromValue (value), juce::String (offsetTexts[static_cast<size_t> (index)]));
        ++index;
    }
}

struct ResetCase
{
    const char* what;
    std::function<std::unique_ptr<juce::AudioParameterFloatVelquor>()> make;
    // crossfade's 0.31f is widened to double, hence the 1e-7 tolerance in the checks below.
    double defaultValue;
};

void PrintTo (const ResetCase& c, std::ostream* os)
{
    *os << c.what;
}

class KnobReset : public ::testing::TestWithParam<ResetCase>
{
};

TEST_P (KnobReset, DoubleClickReturnsToTheDefault)
{
    BoundKnob bound (GetParam().make());
    bound.knob.setValue (1.0);

    doubleClick (bound.knob);

    EXPECT_NEAR (bound.knob.getValue(), GetParam().defaultValue, 1e-7);
}

TEST_P (KnobReset, CtrlClickAloneReturnsToTheDefault)
{
    BoundKnob bound (GetParam().make());
    bound.knob.setValue (1.0);

    click (bound.knob, juce::ModifierKeys::ctrlModifier);

    EXPECT_NEAR (bound.knob.getValue(), GetParam().defaultValue, 1e-7);
}

// The click does not move, so with the reset not taken the knob must stay at 1.0.
TEST_P (KnobReset, CtrlWithAnotherModifierDragsInstead)
{
    for (auto other : {juce::ModifierKeys::shiftModifier, juce::ModifierKeys::altModifier})
    {
        BoundKnob bound (GetParam().make());
        bound.knob.setValue (1.0);

        click (bound.knob, juce::ModifierKeys::ctrlModifier | other);

        EXPECT_DOUBLE_EQ (bound.knob.getValue(), 1.0);
    }
}

INSTANTIATE_TEST_SUITE_P (Parameters, KnobReset,
                          ::testing::Values (ResetCase{"offset", makeOffset, 0.5},
                                             ResetCase{"crossfade", makeCrossfade, 0.31f}),
                          [] (const auto& testInfo) { return std::string (testInfo.param.what); });

// Dragging and resetting change only the knob; the parameter keeps its 0.31.
TEST (ParameterSlider, TheKnobNeverTouchesItsParameter)
{
    BoundKnob bound (makeCrossfade());

    dragUp (bound.knob, knobCentre (bound.knob), 100.0f);
    doubleClick (bound.knob);

    EXPECT_FLOAT_EQ (bound.parameter->get(), 0.31f);
}
} // namespace
