// The editor in a real window on the X server, turned with the real pointer.

#include "EditorTestSupport.h"
#include "X11Session.h"

using editortest::pumpMessages;

namespace
{
class EditorWindow : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        if (!x11.isReady())
            GTEST_SKIP() << "needs an X display with XTEST";

        editor.reset (dynamic_cast<KestranAudioProcessorEditor*> (processor.createEditor()));
        editor->setTopLeftPosition (40, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        pumpMessages (300);

        window = x11.findWindowOfSize (
            reinterpret_cast<X11Session::WindowId> (editor->getPeer()->getNativeHandle()), 270, 255);
        ASSERT_NE (window, 0u);
        processor.needsControlUpdate = false;
    }

    /** Presses at a point of the window, moves straight up in small steps and releases. */
    void dragUp (juce::Point<int> start, int distance, bool withAlt = false)
    {
        if (withAlt)
            x11.pressAlt();

        x11.movePointer (window, start);
        pumpMessages (30);
        x11.pressButton();
        pumpMessages (30);

        for (int moved = 5; moved <= distance; moved += 5)
        {
            x11.movePointer (window, start.translated (0, -moved));
            pumpMessages (5);
        }

        x11.releaseButton();
        if (withAlt)
            x11.releaseAlt();
        pumpMessages (50);
    }

    X11Session x11;
    VelquorAudioProcessor processor;
    std::unique_ptr<KestranAudioProcessorEditor> editor;
    X11Session::WindowId window = 0;
};

TEST_F (EditorWindow, ShowsTheTitleBandOnScreen)
{
    const auto image = x11.grab (window);
    ASSERT_TRUE (image.isValid());

    EXPECT_EQ (image.getPixelAt (2, 2).getARGB(), 0xff000000u);
    EXPECT_EQ (image.getPixelAt (2, 250).getARGB(), 0xff4c4043u);
}

TEST_F (EditorWindow, PointerDragTurnsTheKnobAndSetsTheParameter)
{
    const juce::Point<int> crossfadeCentre{208, 146};

    const auto crossfadeNear = [this] (float expected) {
        return editortest::pumpUntil ([&]
                                      { return std::abs (processor.crossfade->get() - expected) < 1e-6f; });
    };

    // The knob starts at the parameter's 0.31; 50 pixels are a fifth of the range.
    ASSERT_TRUE (editortest::pumpUntil ([this] { return editor->crossfadeSlider.getValue() > 0.3; }));
    dragUp (crossfadeCentre, 50);
    EXPECT_TRUE (crossfadeNear (0.51f)) << processor.crossfade->get();
    EXPECT_TRUE (processor.needsControlUpdate.load());

    // With Alt held throughout, a fiftieth.
    dragUp (crossfadeCentre, 50, true);
    EXPECT_TRUE (crossfadeNear (0.53f)) << processor.crossfade->get();
}
} // namespace
