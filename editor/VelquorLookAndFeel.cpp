#include "VelquorLookAndFeel.h"

#include <algorithm>

namespace
{
// Knob proportions, as fractions of the knob radius R.
constexpr double radiusPerSide = 0.4;      // R is 0.4 of the knob area's shorter side
constexpr double lineUnitPerRadius = 0.04; // T, the unit of every line width and shadow
constexpr double tickLengthPerRadius = 0.1;
constexpr double centreDrop = 6.0; // the knob sits this many pixels below the middle of its area
constexpr double ringRadius = 1.02;
constexpr double faceRadius = 0.8;
constexpr double gradientCentreRise = 0.6;      // face highlight, above the centre
constexpr double gradientEdgeOvershoot = 0.1;   // pixels beyond R where the face gradient ends
constexpr double pointerLength = 0.4;           // its outer end is 2T inside the face edge
constexpr double pointerHalfWidthPerUnit = 1.5; // in units of T
constexpr double pointerInsetPerUnit = 2.0;     // in units of T

// Line widths and shadows, in units of T.
constexpr double ringThicknessPerUnit = 0.5;
constexpr double ringShadowBlurPerUnit = 0.5;
constexpr double pointerShadowBlurPerUnit = 0.5;
constexpr float wideTickWidthPerUnit = 0.707f; // the black ticks
constexpr float narrowTickWidthPerUnit = 0.4f; // the translucent ticks laid over them
constexpr float tickGlowBlurPerUnit = 0.1f;
constexpr double tickGlowDropPerUnit = 0.25;

constexpr juce::uint32 ringColour = 0xff000000;
constexpr juce::uint32 ringShadowColour = 0x50000000;
constexpr juce::uint32 rimLightColour = 0xffffffff;
constexpr juce::uint32 rimDarkColour = 0xff000000;
constexpr juce::uint32 faceCentreColour = 0xffa0a0a0;
constexpr juce::uint32 faceEdgeColour = 0xff707070;
constexpr juce::uint32 pointerColour = 0xfff0f0f0;
constexpr juce::uint32 faceAndPointerShadowColour = 0xff000000;
constexpr juce::uint32 tickGlowColour = 0x40ffffff;
constexpr juce::uint32 tickColour = 0xff000000;
constexpr juce::uint32 tickOverlayColour = 0x50000000;

// Tick steps outside these bounds would crowd or thin the scale; such knobs get tenths.
constexpr float smallestTickStep = 0.019f;
constexpr float largestTickStep = 0.79f;
constexpr float fallbackTickStep = 0.1f;
constexpr float lastTickPosition = 1.01f; // a little slack so the end tick survives rounding

constexpr juce::uint32 valueTextColour = 0xffa0a0a0;
constexpr juce::uint32 buttonShadowColour = 0xff000000;
constexpr juce::uint32 buttonFaceColour = 0xff505050;
constexpr juce::uint32 buttonTextColour = 0xffa0a0a0;
constexpr juce::uint32 disabledButtonTextColour = 0xffffffff;
constexpr int buttonShadowOffset = 2;
constexpr float labelFontScale = 0.8f;

/** Whether the system has the default typeface. Listing every installed font is slow on
    Windows, and an editor opens many times in a session, so the list is read once per process. */
bool defaultTypefaceIsInstalled()
{
    static const bool installed =
        juce::Font::findAllTypefaceNames().contains (VelquorLookAndFeel::defaultSansSerifTypefaceName);
    return installed;
}

/** A typeface name that is not installed (this one is a Windows font) leaves JUCE with no glyphs
    and no text at all; let the system's own sans-serif typeface supply the glyphs instead. */
void fallBackToSystemSansSerifWhenMissing()
{
    if (defaultTypefaceIsInstalled() || juce::Font::getFallbackFontName().isNotEmpty())
        return;

    if (auto system = juce::Font::getDefaultTypefaceForFont (juce::Font()))
        juce::Font::setFallbackFontName (system->getName());
}

int truncated (double value)
{
    return static_cast<int> (value);
}

juce::Path ellipseAround (double centreX, double centreY, double radius)
{
    juce::Path path;
    path.addEllipse (static_cast<float> (centreX - radius), static_cast<float> (centreY - radius),
                     static_cast<float> (2.0 * radius), static_cast<float> (2.0 * radius));
    return path;
}

/** A shadow of a knob part, blurred and moved down (up for a negative drop) by the whole pixels
    of the given lengths. The blur never falls below one pixel, so thin knobs keep soft shadows;
    their drops, under a pixel, vanish. */
juce::DropShadow knobShadow (juce::uint32 colour, double blur, double drop)
{
    return juce::DropShadow (juce::Colour (colour), std::max (1, truncated (blur)), {0, truncated (drop)});
}

juce::AffineTransform turnedAbout (float angle, double centreX, double centreY)
{
    return juce::AffineTransform::rotation (angle).translated (static_cast<float> (centreX),
                                                               static_cast<float> (centreY));
}
} // namespace

VelquorLookAndFeel::VelquorLookAndFeel()
{
    setColour (juce::Slider::textBoxTextColourId, juce::Colour (valueTextColour));
    juce::LookAndFeel::getDefaultLookAndFeel().setDefaultSansSerifTypefaceName (defaultSansSerifTypefaceName);
    fallBackToSystemSansSerifWhenMissing();
}

VelquorLookAndFeel::~VelquorLookAndFeel() = default;

void VelquorLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                               bool, bool shouldDrawButtonAsDown)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    const int down = shouldDrawButtonAsDown ? 1 : 0;
    const int dx = std::min (width, buttonShadowOffset);
    const int dy = std::min (height, buttonShadowOffset);

    g.setColour (juce::Colour (buttonShadowColour));
    g.fillRect (dx, dy, width - dx, height - dy);
    g.setColour (juce::Colour (buttonFaceColour));
    g.fillRect (dx - buttonShadowOffset + down, dy - buttonShadowOffset + down, width - dx, height - dy);
}

juce::Font VelquorLookAndFeel::getTextButtonFont (juce::TextButton&, int)
{
    return juce::Font (buttonFontHeight, juce::Font::plain);
}

void VelquorLookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool,
                                         bool shouldDrawButtonAsDown)
{
    const int width = button.getWidth();
    const int height = button.getHeight();
    const int down = shouldDrawButtonAsDown ? 1 : 0;

    const auto font = getTextButtonFont (button, height);
    g.setFont (font);
    g.setColour (juce::Colour (button.isEnabled() ? buttonTextColour : disabledButtonTextColour));

    // Indents as in JUCE's own text buttons; the text then moves with the face when pressed.
    const int yIndent = std::min (4, juce::roundToInt (static_cast<float> (height) * 0.3f));
    const int cornerSize = std::min (width, height) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = std::min (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = width - leftIndent - rightIndent;

    if (textWidth > 0)
    {
        const int shift = 1 + 2 * down;
        g.drawFittedText (button.getButtonText(), shift + leftIndent, shift + yIndent, textWidth,
                          height - (2 * yIndent + 4), juce::Justification::centred, 2, 0.0f);
    }
}

juce::Font VelquorLookAndFeel::getLabelFont (juce::Label& label)
{
    auto font = label.getFont();
    font.setHeight (buttonFontHeight * labelFontScale);
    return font;
}

void VelquorLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    const double radius = std::min (width * radiusPerSide, height * radiusPerSide);
    const double unit = radius * lineUnitPerRadius;
    const double centreX = x + width * 0.5;
    const double centreY = y + height * 0.5 + centreDrop;
    const double tickLength = static_cast<float> (radius * tickLengthPerRadius);
    const float angle = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);

    drawTickMarks (g, slider, rotaryStartAngle, rotaryEndAngle, radius, unit, centreX, centreY, tickLength,
                   true);
    drawTickMarks (g, slider, rotaryStartAngle, rotaryEndAngle, radius, unit, centreX, centreY, tickLength,
                   false);

    const auto ring = ellipseAround (centreX, centreY, ringRadius * radius);
    g.setColour (juce::Colour (ringColour));
    g.strokePath (ring, juce::PathStrokeType (static_cast<float> (unit * ringThicknessPerUnit)));

    // Light falls from below onto the ring, from above onto everything else.
    knobShadow (ringShadowColour, unit * ringShadowBlurPerUnit, -unit).drawForPath (g, ring);

    const auto face = ellipseAround (centreX, centreY, faceRadius * radius);
    knobShadow (faceAndPointerShadowColour, unit, unit).drawForPath (g, face);

    const auto faceLeft = static_cast<float> (centreX - faceRadius * radius);
    const auto faceTop = static_cast<float> (centreY - faceRadius * radius);
    const auto faceSize = static_cast<float> (2.0 * faceRadius * radius);

    g.setColour (juce::Colour (rimLightColour));
    g.fillEllipse (faceLeft, static_cast<float> (centreY - faceRadius * radius - 1.0), faceSize, faceSize);
    g.setColour (juce::Colour (rimDarkColour));
    g.fillEllipse (faceLeft, static_cast<float> (centreY - faceRadius * radius + 1.0), faceSize, faceSize);

    g.setGradientFill (juce::ColourGradient (
        juce::Colour (faceCentreColour), static_cast<float> (centreX),
        static_cast<float> (centreY - gradientCentreRise * radius), juce::Colour (faceEdgeColour),
        static_cast<float> (centreX), static_cast<float> (centreY + radius + gradientEdgeOvershoot), true));
    g.fillEllipse (faceLeft, faceTop, faceSize, faceSize);

    juce::Path pointer;
    pointer.addRectangle (static_cast<float> (-pointerHalfWidthPerUnit * unit),
                          static_cast<float> (pointerInsetPerUnit * unit - faceRadius * radius),
                          static_cast<float> (2.0 * pointerHalfWidthPerUnit * unit),
                          static_cast<float> (pointerLength * radius));
    pointer.applyTransform (turnedAbout (angle, centreX, centreY));
    knobShadow (faceAndPointerShadowColour, unit * pointerShadowBlurPerUnit, unit).drawForPath (g, pointer);
    g.setColour (juce::Colour (pointerColour));
    g.fillPath (pointer);
}

void VelquorLookAndFeel::drawTickMarks (juce::Graphics& g, juce::Slider& slider, float rotaryStartAngle,
                                        float rotaryEndAngle, double radius, double lineUnit, double centreX,
                                        double centreY, double tickLength, bool shadowed)
{
    auto step = static_cast<float> (slider.getInterval() / (slider.getMaximum() - slider.getMinimum()));

    // Negated so that a step that is not a number (an empty range) falls back as well.
    if (!(step >= smallestTickStep) || step > largestTickStep)
        step = fallbackTickStep;

    const auto tickWidth =
        static_cast<float> ((shadowed ? wideTickWidthPerUnit : narrowTickWidthPerUnit) * lineUnit);
    const auto innerEnd = -(radius - lineUnit);

    for (float position = 0.0f; position <= lastTickPosition; position += step)
    {
        const float angle = rotaryStartAngle + position * (rotaryEndAngle - rotaryStartAngle);

        // The tick sits on the counter-clockwise side of its radial line.
        juce::Path tick;
        tick.addRectangle (-tickWidth, static_cast<float> (innerEnd), tickWidth,
                           static_cast<float> (tickLength));
        tick.applyTransform (turnedAbout (angle, centreX, centreY));

        if (shadowed)
        {
            knobShadow (tickGlowColour, lineUnit * tickGlowBlurPerUnit, lineUnit * tickGlowDropPerUnit)
                .drawForPath (g, tick);
            g.setColour (juce::Colour (tickColour));
        }
        else
        {
            g.setColour (juce::Colour (tickOverlayColour));
        }

        g.fillPath (tick);
    }
}
