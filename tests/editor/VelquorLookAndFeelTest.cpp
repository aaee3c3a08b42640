#include "EditorTestSupport.h"

#include <cmath>

using editortest::countDarkMarksOnCircle;
using editortest::isDark;

namespace
{
constexpr juce::uint32 background = 0xff4c4043;

/** A rotary slider drawn alone by the look-and-feel, on the editor's background. */
struct DrawnKnob
{
    DrawnKnob (int width, int height, double interval, double value, double rangeEnd = 1.0)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, true, 0, 0);
        slider.setRange (0.0, rangeEnd, interval);
        slider.setValue (value, juce::dontSendNotification);
        slider.setBounds (0, 0, width, height);
        slider.setLookAndFeel (&lookAndFeel);
    }

    ~DrawnKnob() { slider.setLookAndFeel (nullptr); }

    juce::Image paint()
    {
        juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (background));
        slider.paintEntireComponent (g, false);
        return image;
    }

    /** The knob with its pointer at the start of the sweep, drawn by the look-and-feel directly:
        the slider itself has no position to give when its range is empty. */
    juce::Image paintAtStart()
    {
        juce::Image image (juce::Image::ARGB, slider.getWidth(), slider.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colour (background));
        const auto angles = slider.getRotaryParameters();
        lookAndFeel.drawRotarySlider (g, 0, 0, slider.getWidth(), slider.getHeight(), 0.0f,
                                      angles.startAngleRadians, angles.endAngleRadians, slider);
        return image;
    }

    /** Where the look-and-feel puts the knob's centre and how large it makes it. */
    juce::Point<float> centre() const { return {slider.getWidth() * 0.5f, slider.getHeight() * 0.5f + 6.0f}; }

    float radius() const
    {
        return 0.4f * static_cast<float> (std::min (slider.getWidth(), slider.getHeight()));
    }

    /** The unit of the knob's line widths and shadow offsets. */
    float lineUnit() const { return 0.04f * radius(); }

    VelquorLookAndFeel lookAndFeel;
    juce::Slider slider;
};

struct TickCase
{
    double interval;
    int ticks;
    double rangeLength = 1.0;
};

void PrintTo (const TickCase& c, std::ostream* os)
{
    *os << "interval " << c.interval << " over " << c.rangeLength;
}

class TickMarks : public ::testing::TestWithParam<TickCase>
{
};

TEST_P (TickMarks, OnePerStepOfTheInterval)
{
    DrawnKnob knob (400, 400, GetParam().interval, 0.0, GetParam().rangeLength);
    const auto image = knob.paintAtStart();
    const float tickMiddle = 0.91f * knob.radius();

    EXPECT_EQ (countDarkMarksOnCircle (image, knob.centre(), tickMiddle), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P (Intervals, TickMarks,
                          ::testing::Values (TickCase{1.0 / 6.0, 7}, // the time-offset knob
                                             TickCase{0.0, 11},      // continuous: tenths
                                             TickCase{0.5, 3}, TickCase{0.25, 5},
                                             TickCase{0.8, 11},   // too coarse
                                             TickCase{0.01, 11},  // too fine
                                             TickCase{0.79, 2},   // the coarsest used as is
                                             TickCase{0.019, 54}, // the finest used as is
                                             TickCase{0.05, 21},
                                             // An empty range: a step of 0 / 0 or 0.1 / 0.
                                             TickCase{0.0, 11, 0.0}, TickCase{0.1, 11, 0.0}));

TEST (KnobDrawing, TicksLieCounterClockwiseOfTheirRadialLine)
{
    // Seven ticks: the middle one stands straight up.
    DrawnKnob knob (400, 400, 1.0 / 6.0, 0.0);
    const auto image = knob.paint();
    const auto centre = knob.centre();
    const float unit = 0.04f * knob.radius();
    const int y = juce::roundToInt (centre.y - 0.91f * knob.radius());

    EXPECT_TRUE (isDark (image.getPixelAt (juce::roundToInt (centre.x - 0.35f * unit), y)));
    EXPECT_FALSE (isDark (image.getPixelAt (juce::roundToInt (centre.x + 0.5f * unit), y)));
}

/** The pointer is light, the face around it mid-grey. */
bool isPointer (juce::Colour colour)
{
    return colour.getRed() > 0xe0 && colour.getGreen() > 0xe0 && colour.getBlue() > 0xe0;
}

TEST (KnobDrawing, PointerFollowsTheValueOverTheSweep)
{
    const float start = 1.2f * juce::MathConstants<float>::pi;
    const float sweep = 1.6f * juce::MathConstants<float>::pi;

    for (double value : {0.0, 0.25, 0.5, 0.75, 1.0})
    {
        DrawnKnob knob (300, 300, 0.0, value);
        const auto image = knob.paint();
        const auto centre = knob.centre();
        const float angle = start + static_cast<float> (value) * sweep;

        // Midway along the pointer, on its line; and the same distance a quarter turn away.
        const auto along = centre.getPointOnCircumference (0.52f * knob.radius(), angle).roundToInt();
        const auto across =
            centre.getPointOnCircumference (0.52f * knob.radius(), angle + 1.57f).roundToInt();
        EXPECT_TRUE (isPointer (image.getPixelAt (along.x, along.y))) << "value " << value;
        EXPECT_FALSE (isPointer (image.getPixelAt (across.x, across.y))) << "value " << value;

        // Nothing of it reaches the face's centre or beyond 0.72 R.
        const auto inner = centre.getPointOnCircumference (0.25f * knob.radius(), angle).roundToInt();
        const auto outer = centre.getPointOnCircumference (0.76f * knob.radius(), angle).roundToInt();
        EXPECT_FALSE (isPointer (image.getPixelAt (inner.x, inner.y))) << "value " << value;
        EXPECT_FALSE (isPointer (image.getPixelAt (outer.x, outer.y))) << "value " << value;
    }
}

/** The rows along a column that show the knob's grey face. */
juce::Range<int> faceRows (const juce::Image& image, int x)
{
    int first = -1;
    int last = -1;

    for (int y = 0; y < image.getHeight(); ++y)
    {
        const auto c = image.getPixelAt (x, y);
        const bool grey = c.getRed() == c.getGreen() && c.getGreen() == c.getBlue() && c.getRed() >= 0x60 &&
                          c.getRed() <= 0xa8;
        if (grey)
        {
            if (first < 0)
                first = y;
            last = y;
        }
    }

    return {first, last + 1};
}

TEST (KnobDrawing, RadiusFollowsTheShorterSideAndTheCentreSitsLow)
{
    // Wide and low, then tall and narrow: both give R = 80, so a face 128 high.
    for (auto size : {juce::Point<int> (400, 200), juce::Point<int> (200, 400)})
    {
        DrawnKnob knob (size.x, size.y, 0.0, 0.0); // pointer down and to the left, off the centre column
        const auto image = knob.paint();
        const auto rows = faceRows (image, size.x / 2);
        const float middle = size.y * 0.5f;

        EXPECT_NEAR (rows.getLength(), 128, 2) << size.toString();
        EXPECT_NEAR ((rows.getStart() + rows.getEnd()) * 0.5f, middle + 6.0f, 1.0f) << size.toString();
    }
}

TEST (KnobDrawing, FaceIsShadedLightAboveDarkBelow)
{
    DrawnKnob knob (300, 300, 0.0, 0.0);
    const auto image = knob.paint();
    const auto centre = knob.centre();
    const float r = knob.radius();

    // The gradient runs from 0xa0 at 0.6 R above the centre to 0x70 at 1.6 R + 0.1 from there.
    auto greyAt = [&] (float dx, float dy)
    {
        const auto c = image.getPixelAt (juce::roundToInt (centre.x + dx), juce::roundToInt (centre.y + dy));
        EXPECT_EQ (c.getRed(), c.getGreen());
        EXPECT_EQ (c.getGreen(), c.getBlue());
        return static_cast<int> (c.getRed());
    };

    EXPECT_NEAR (greyAt (0.0f, -0.6f * r), 0xa0, 2);
    EXPECT_NEAR (greyAt (0.0f, 0.0f), 0xa0 - 0x30 * 0.6 / 1.6, 3);
    EXPECT_NEAR (greyAt (0.0f, 0.7f * r), 0xa0 - 0x30 * 1.3 / 1.6, 3);

    // The rims: one light pixel just above the face, one dark pixel just below.
    const auto top =
        image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y - 0.8f * r) - 1);
    const auto bottom =
        image.getPixelAt (juce::roundToInt (centre.x), juce::roundToInt (centre.y + 0.8f * r));
    EXPECT_GT (top.getBrightness(), 0.85f);
    EXPECT_LT (bottom.getBrightness(), 0.2f);
}

TEST (KnobDrawing, RingIsBlackJustOutsideTheTicks)
{
    DrawnKnob knob (400, 400, 0.0, 0.0);
    const auto image = knob.paint();
    const auto centre = knob.centre();

    // Straight down is in the gap of the sweep, where nothing but the ring lies.
    const auto onRing =
        centre.getPointOnCircumference (1.02f * knob.radius(), juce::MathConstants<float>::pi);
    const auto outside =
        centre.getPointOnCircumference (1.1f * knob.radius(), juce::MathConstants<float>::pi);
    EXPECT_TRUE (isDark (image.getPixelAt (juce::roundToInt (onRing.x), juce::roundToInt (onRing.y))));
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (outside.x), juce::roundToInt (outside.y)).getARGB(),
               background);
}

/** JUCE's software renderer that also keeps each drop shadow apart from the rest of the
    drawing: a shadow reaches the context as a blurred alpha mask, clipped in and filled with the
    shadow's colour. */
class ShadowRecorder : public juce::LowLevelGraphicsSoftwareRenderer
{
  public:
    struct Shadow
    {
        juce::Colour colour;
        juce::Image mask;
        juce::Point<int> origin; // of the mask, in the painted image

        /** The middle of the shadow, weighted by its opacity. */
        juce::Point<float> centre() const
        {
            double sum = 0.0, sumX = 0.0, sumY = 0.0;
            for (int y = 0; y < mask.getHeight(); ++y)
                for (int x = 0; x < mask.getWidth(); ++x)
                {
                    const double alpha = mask.getPixelAt (x, y).getAlpha();
                    sum += alpha;
                    sumX += alpha * (x + 0.5);
                    sumY += alpha * (y + 0.5);
                }
            return {static_cast<float> (origin.x + sumX / sum), static_cast<float> (origin.y + sumY / sum)};
        }

        /** The pixels that the shadow darkens or lightens at all. */
        juce::Rectangle<int> reach() const
        {
            juce::Rectangle<int> area;
            for (int y = 0; y < mask.getHeight(); ++y)
                for (int x = 0; x < mask.getWidth(); ++x)
                    if (mask.getPixelAt (x, y).getAlpha() > 0)
                        area = area.getUnion ({origin.x + x, origin.y + y, 1, 1});
            return area;
        }
    };

    explicit ShadowRecorder (const juce::Image& target) : LowLevelGraphicsSoftwareRenderer (target) {}

    void setFill (const juce::FillType& fill) override
    {
        currentColour = fill.colour;
        LowLevelGraphicsSoftwareRenderer::setFill (fill);
    }

    void clipToImageAlpha (const juce::Image& mask, const juce::AffineTransform& transform) override
    {
        EXPECT_TRUE (transform.isOnlyTranslation());
        shadows.push_back ({currentColour,
                            mask.createCopy(),
                            {juce::roundToInt (transform.getTranslationX()),
                             juce::roundToInt (transform.getTranslationY())}});
        LowLevelGraphicsSoftwareRenderer::clipToImageAlpha (mask, transform);
    }

    /** Of the shadows in a colour, the one whose middle lies nearest a point. */
    const Shadow& nearest (juce::uint32 colour, juce::Point<float> point) const
    {
        const Shadow* best = nullptr;
        for (const auto& shadow : shadows)
            if (shadow.colour.getARGB() == colour &&
                (best == nullptr ||
                 shadow.centre().getDistanceFrom (point) < best->centre().getDistanceFrom (point)))
                best = &shadow;

        if (best != nullptr)
            return *best;

        ADD_FAILURE() << "no shadow of colour " << juce::String::toHexString (colour);
        static const Shadow none{};
        return none;
    }

    std::vector<Shadow> shadows;

  private:
    juce::Colour currentColour;
};

constexpr juce::uint32 ringShadowColour = 0x50000000;
constexpr juce::uint32 faceAndPointerShadowColour = 0xff000000;
constexpr juce::uint32 tickGlowColour = 0x40ffffff;

float middleOf (juce::Range<float> range)
{
    return range.getStart() + range.getLength() / 2;
}

/** The time-offset knob at "now", pointer and middle tick straight up, with every shadow kept. */
struct ShadowedKnob
{
    ShadowedKnob (int width, int height) : drawn (width, height, 1.0 / 6.0, 0.5)
    {
        juce::Graphics g (recorder);
        drawn.slider.paintEntireComponent (g, false);
    }

    // The shapes that cast the shadows, as (top, bottom) of each, all centred on the vertical
    // through the knob's centre but the tick, which lies just left of it.
    juce::Range<float> ringDisc() const { return around (drawn.centre().y, 1.02f * drawn.radius()); }
    juce::Range<float> face() const { return around (drawn.centre().y, 0.8f * drawn.radius()); }
    juce::Range<float> pointer() const
    {
        const float top = drawn.centre().y + 2.0f * drawn.lineUnit() - 0.8f * drawn.radius();
        return {top, top + 0.4f * drawn.radius()};
    }
    juce::Range<float> topTick() const
    {
        const float top = drawn.centre().y - (drawn.radius() - drawn.lineUnit());
        return {top, top + 0.1f * drawn.radius()};
    }
    float topTickMiddleX() const
    {
        constexpr float widestTick = 0.707f; // in line units
        return drawn.centre().x - 0.5f * widestTick * drawn.lineUnit();
    }

    static juce::Range<float> around (float middle, float halfHeight)
    {
        return {middle - halfHeight, middle + halfHeight};
    }

    const ShadowRecorder::Shadow& ringShadow() const
    {
        return recorder.nearest (ringShadowColour, drawn.centre());
    }
    const ShadowRecorder::Shadow& faceShadow() const
    {
        return recorder.nearest (faceAndPointerShadowColour, drawn.centre());
    }
    const ShadowRecorder::Shadow& pointerShadow() const
    {
        return recorder.nearest (faceAndPointerShadowColour, {drawn.centre().x, middleOf (pointer())});
    }
    const ShadowRecorder::Shadow& topTickGlow() const
    {
        return recorder.nearest (tickGlowColour, {topTickMiddleX(), middleOf (topTick())});
    }

    DrawnKnob drawn;
    juce::Image image{juce::Image::ARGB, drawn.slider.getWidth(), drawn.slider.getHeight(), true};
    ShadowRecorder recorder{image};
};

/** How far a shadow's middle lies from that of its shape, across and down. */
juce::Point<float> shift (const ShadowRecorder::Shadow& shadow, float shapeMiddleX,
                          juce::Range<float> shapeRows)
{
    return shadow.centre() - juce::Point<float> (shapeMiddleX, middleOf (shapeRows));
}

struct ShadowCase
{
    int width;
    int height;
    float ringRise;           // the ring's shadow is cast upward
    float faceAndPointerDrop; // the others downward
    float tickGlowDrop;
};

void PrintTo (const ShadowCase& c, std::ostream* os)
{
    *os << c.width << " by " << c.height;
}

class KnobShadows : public ::testing::TestWithParam<ShadowCase>
{
};

TEST_P (KnobShadows, RingShadowRisesTheOthersFall)
{
    const auto& c = GetParam();
    const ShadowedKnob knob (c.width, c.height);
    const float middle = knob.drawn.centre().x;
    constexpr float tolerance = 0.3f;

    const auto ring = shift (knob.ringShadow(), middle, knob.ringDisc());
    EXPECT_NEAR (ring.x, 0.0f, tolerance);
    EXPECT_NEAR (ring.y, -c.ringRise, tolerance);

    const auto face = shift (knob.faceShadow(), middle, knob.face());
    EXPECT_NEAR (face.x, 0.0f, tolerance);
    EXPECT_NEAR (face.y, c.faceAndPointerDrop, tolerance);

    const auto pointer = shift (knob.pointerShadow(), middle, knob.pointer());
    EXPECT_NEAR (pointer.x, 0.0f, tolerance);
    EXPECT_NEAR (pointer.y, c.faceAndPointerDrop, tolerance);

    const auto tick = shift (knob.topTickGlow(), knob.topTickMiddleX(), knob.topTick());
    EXPECT_NEAR (tick.x, 0.0f, tolerance);
    EXPECT_NEAR (tick.y, c.tickGlowDrop, tolerance);
}

// Line units of 12.8, 6.4 and 0.8: offsets are the whole pixels of T (and of T / 4 for the
// tick glow), none at all below one pixel.
INSTANTIATE_TEST_SUITE_P (Sizes, KnobShadows,
                          ::testing::Values (ShadowCase{800, 800, 12.0f, 12.0f, 3.0f},
                                             ShadowCase{400, 400, 6.0f, 6.0f, 1.0f},
                                             ShadowCase{50, 100, 0.0f, 0.0f, 0.0f}));

TEST (KnobShadows, BelowOnePixelOfLineUnitEveryShadowBlursOnePixelOut)
{
    // T = 0.8: every shadow lies on its shape and its blur of radius 1 reaches two pixels
    // beyond it on each side, no more.
    const ShadowedKnob knob (50, 100);

    const struct
    {
        const char* name;
        const ShadowRecorder::Shadow& shadow;
        juce::Range<float> shape;
    } casts[] = {{"ring", knob.ringShadow(), knob.ringDisc()},
                 {"face", knob.faceShadow(), knob.face()},
                 {"pointer", knob.pointerShadow(), knob.pointer()},
                 {"tick", knob.topTickGlow(), knob.topTick()}};

    for (const auto& cast : casts)
    {
        const auto rows = cast.shadow.reach();
        EXPECT_EQ (rows.getY(), static_cast<int> (std::floor (cast.shape.getStart())) - 2) << cast.name;
        EXPECT_EQ (rows.getBottom(), static_cast<int> (std::ceil (cast.shape.getEnd())) + 2) << cast.name;
    }
}

TEST (LookAndFeel, FontsAndValueTextColour)
{
    VelquorLookAndFeel lookAndFeel;

    EXPECT_EQ (lookAndFeel.findColour (juce::Slider::textBoxTextColourId).getARGB(), 0xffa0a0a0u);

    juce::Label label;
    label.setFont (juce::Font ("Some Face", 30.0f, juce::Font::bold));
    const auto labelFont = lookAndFeel.getLabelFont (label);
    EXPECT_FLOAT_EQ (labelFont.getHeight(), 14.4f);
    EXPECT_EQ (labelFont.getTypefaceName(), "Some Face");
    EXPECT_TRUE (labelFont.isBold());

    juce::TextButton button ("b");
    const auto buttonFont = lookAndFeel.getTextButtonFont (button, 50);
    EXPECT_FLOAT_EQ (buttonFont.getHeight(), 18.0f);
    EXPECT_EQ (buttonFont.getTypefaceName(), juce::Font::getDefaultSansSerifFontName());
    EXPECT_EQ (buttonFont.getStyleFlags(), juce::Font::plain);
}

/** Stands in for JUCE's default look-and-feel, with a marker as its default typeface. The
    typeface survives a change of the default name only when the name stays the same. */
struct DefaultLookAndFeelProbe
{
    explicit DefaultLookAndFeelProbe (const juce::String& nameBefore)
    {
        probe.setDefaultSansSerifTypefaceName (nameBefore);
        probe.setDefaultSansSerifTypeface (marker);
        juce::LookAndFeel::setDefaultLookAndFeel (&probe);
    }

    ~DefaultLookAndFeelProbe() { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }

    bool nameChanged() { return probe.getTypefaceForFont (juce::Font()) != marker; }

    juce::LookAndFeel_V4 probe;
    juce::Typeface::Ptr marker{new juce::CustomTypeface()};
};

TEST (LookAndFeel, SetsMicrosoftSansSerifOnJucesDefault)
{
    {
        DefaultLookAndFeelProbe defaults ("Other");
        VelquorLookAndFeel lookAndFeel;
        EXPECT_TRUE (defaults.nameChanged());
    }
    {
        // Already that exact name: the default typeface is left as it is.
        DefaultLookAndFeelProbe defaults ("Microsoft Sans Serif");
        VelquorLookAndFeel lookAndFeel;
        EXPECT_FALSE (defaults.nameChanged());
    }
}

TEST (LookAndFeel, DefaultTypefaceNameOutlivesTheLookAndFeel)
{
    DefaultLookAndFeelProbe defaults ("Other");
    std::make_unique<VelquorLookAndFeel>().reset();

    defaults.probe.setDefaultSansSerifTypeface (defaults.marker);
    defaults.probe.setDefaultSansSerifTypefaceName ("Microsoft Sans Serif");
    EXPECT_FALSE (defaults.nameChanged());
}

/** A text button drawn alone by the look-and-feel. */
juce::Image paintButton (juce::TextButton& button, VelquorLookAndFeel& lookAndFeel, bool down)
{
    juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (background));
    lookAndFeel.drawButtonBackground (g, button, juce::Colours::red, true, down);
    lookAndFeel.drawButtonText (g, button, true, down);
    return image;
}

TEST (LookAndFeel, TextButtonsAreFlatWithAShadow)
{
    VelquorLookAndFeel lookAndFeel;
    juce::TextButton button ("OK");
    button.setBounds (0, 0, 60, 30);

    const auto up = paintButton (button, lookAndFeel, false);
    EXPECT_EQ (up.getPixelAt (0, 0).getARGB(), 0xff505050u);
    EXPECT_EQ (up.getPixelAt (57, 27).getARGB(), 0xff505050u);
    EXPECT_EQ (up.getPixelAt (59, 29).getARGB(), 0xff000000u); // shadow, right and below
    EXPECT_EQ (up.getPixelAt (59, 0).getARGB(), background);

    const auto down = paintButton (button, lookAndFeel, true);
    EXPECT_EQ (down.getPixelAt (0, 0).getARGB(), background);
    EXPECT_EQ (down.getPixelAt (58, 28).getARGB(), 0xff505050u);
}

/** The brightest pixel of an image, as a grey level. */
juce::uint8 brightestRed (const juce::Image& image)
{
    juce::uint8 most = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            most = std::max (most, image.getPixelAt (x, y).getRed());
    return most;
}

TEST (LookAndFeel, DisabledButtonTextIsTheBrighterOne)
{
    VelquorLookAndFeel lookAndFeel;
    juce::TextButton button ("MMMM");
    button.setBounds (0, 0, 120, 40);

    EXPECT_NEAR (brightestRed (paintButton (button, lookAndFeel, false)), 0xa0, 1);
    button.setEnabled (false);
    EXPECT_GT (brightestRed (paintButton (button, lookAndFeel, false)), 0xe0);

    // Too narrow for any text: only the face and its shadow.
    juce::TextButton narrow ("MMMM");
    narrow.setBounds (0, 0, 4, 40);
    EXPECT_EQ (brightestRed (paintButton (narrow, lookAndFeel, false)), 0x50);
}
} // namespace
