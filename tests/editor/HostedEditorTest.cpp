// The editor as a host sees it: opened from the loaded module in a window on the X server,
// turned with the real pointer, and followed through the host's parameters.

#include "X11Session.h"
#include "ParameterWatcher.h"

#include "VelquorTestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace th = velquor::testhost;

namespace
{
constexpr int editorWidth = 270;
constexpr int editorHeight = 255;

// Centres and radii of the two knobs in the editor's pixels.
const juce::Point<int> offsetCentre{100, 146};
constexpr float offsetRadius = 56.0f;
const juce::Point<int> crossfadeCentre{208, 146};
constexpr float crossfadeRadius = 24.0f;

/** The knob's angle for a normalised value: 1.2 pi at 0 to 2.8 pi at 1, clockwise from up. */
float angleFor (float value)
{
    return juce::MathConstants<float>::pi * (1.2f + 1.6f * value);
}

class HostedEditor : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        th::initialiseHostProcess();
        x11 = std::make_unique<X11Session>();

        if (!x11->isReady())
            GTEST_SKIP() << "needs an X display with XTEST";

        plugin = th::PluginHost::shared().createPreparedPlugin();
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->instance().hasEditor());

        hostWindow.reset (plugin->instance().createEditorIfNeeded());
        ASSERT_NE (hostWindow, nullptr);
        hostWindow->setTopLeftPosition (60, 60);
        hostWindow->addToDesktop (0);
        hostWindow->setVisible (true);

        ASSERT_TRUE (th::pumpMessagesUntil ([this] { return (pluginWindow = findPluginWindow()) != 0; }));
    }

    void TearDown() override
    {
        hostWindow.reset();
        plugin.reset();
        x11.reset();
    }

    X11Session::WindowId findPluginWindow() const
    {
        return x11->findWindowOfSize (x11->rootWindow(), editorWidth, editorHeight);
    }

    /** Whether a knob's light pointer lies along the given angle, midway along its length. */
    bool pointerAlong (juce::Point<int> centre, float radius, float angle) const
    {
        const auto image = x11->grab (pluginWindow);
        const auto p = centre.toFloat().getPointOnCircumference (0.52f * radius, angle).roundToInt();
        const auto c = image.getPixelAt (p.x, p.y);
        return c.getRed() > 0xe0 && c.getGreen() > 0xe0 && c.getBlue() > 0xe0;
    }

    /** Presses at a point of the plug-in's window, moves straight up and releases. */
    void dragUp (juce::Point<int> start, int distance)
    {
        x11->movePointer (pluginWindow, start);
        th::pumpMessages (30);
        x11->pressButton();
        th::pumpMessages (30);

        for (int moved = 5; moved <= distance; moved += 5)
        {
            x11->movePointer (pluginWindow, start.translated (0, -moved));
            th::pumpMessages (5);
        }

        x11->releaseButton();
        th::pumpMessages (50);
    }

    std::unique_ptr<X11Session> x11;
    std::unique_ptr<th::HostedPlugin> plugin;
    std::unique_ptr<juce::AudioProcessorEditor> hostWindow;
    X11Session::WindowId pluginWindow = 0;
};

TEST_F (HostedEditor, OpensAtItsFixedSizeAndCannotBeResized)
{
    EXPECT_EQ (hostWindow->getWidth(), editorWidth);
    EXPECT_EQ (hostWindow->getHeight(), editorHeight);

    // The plug-in's own pixels: the black band on top, the background below it.
    ASSERT_TRUE (th::pumpMessagesUntil (
        [this] { return x11->grab (pluginWindow).getPixelAt (2, 250).getARGB() == 0xff4c4043u; }));
    const auto image = x11->grab (pluginWindow);
    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff000000u);

    // A host that tries to resize the window gets the view's fixed size back.
    hostWindow->setSize (400, 300);
    th::pumpMessages (200);
    EXPECT_NE (findPluginWindow(), 0u);
    EXPECT_EQ (x11->sizeOf (pluginWindow), juce::Rectangle<int> (editorWidth, editorHeight));
}

TEST_F (HostedEditor, KnobDragReachesTheHostAsEditsWithoutGestures)
{
    auto& crossfade = plugin->parameter (th::crossfadeParameter);
    ParameterWatcher watch (crossfade);

    // Wait until the knob stands at the parameter's starting 0.31, then drag a fifth of the range.
    ASSERT_TRUE (th::pumpMessagesUntil (
        [this] { return pointerAlong (crossfadeCentre, crossfadeRadius, angleFor (0.31f)); }));
    dragUp (crossfadeCentre, 50);

    EXPECT_TRUE (th::pumpMessagesUntil ([&] { return std::abs (crossfade.getValue() - 0.51f) < 1e-5f; }))
        << crossfade.getValue();
    EXPECT_FALSE (watch.values.empty());
    EXPECT_EQ (watch.gestures, 0);
}

TEST_F (HostedEditor, AutomationShowsInTheKnob)
{
    ASSERT_TRUE (
        th::pumpMessagesUntil ([this] { return pointerAlong (offsetCentre, offsetRadius, angleFor (0.5f)); }))
        << "\"now\" points straight up";

    plugin->setParameter (th::offsetParameter, 0.0f); // "-1 bar"
    plugin->processSilence (plugin->blockSize());

    EXPECT_TRUE (th::pumpMessagesUntil (
        [this] { return pointerAlong (offsetCentre, offsetRadius, angleFor (0.0f)); }));
}

TEST_F (HostedEditor, ClosingTheWindowStopsTheEditor)
{
    th::pumpMessages (100);
    hostWindow.reset();
    EXPECT_TRUE (th::pumpMessagesUntil ([this] { return findPluginWindow() == 0; }));

    // The plug-in lives on; nothing of the closed editor may run (a use after free under
    // AddressSanitizer, a crash otherwise).
    plugin->setParameter (th::offsetParameter, 1.0f);
    plugin->processSilence (plugin->blockSize());
    th::pumpMessages (200);

    // And the window opens again, with a fresh editor.
    hostWindow.reset (plugin->instance().createEditorIfNeeded());
    ASSERT_NE (hostWindow, nullptr);
    hostWindow->addToDesktop (0);
    hostWindow->setVisible (true);
    EXPECT_TRUE (th::pumpMessagesUntil ([this] { return findPluginWindow() != 0; }));
}
} // namespace
