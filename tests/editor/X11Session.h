#pragma once

#include <juce_graphics/juce_graphics.h>

#include <memory>

/** A test's own connection to the X server: finds windows, reads their pixels and drives the real
    pointer and keyboard through the XTEST extension, as a user at the display would. */
class X11Session
{
  public:
    X11Session();
    ~X11Session();

    /** False when there is no display or it lacks XTEST. */
    bool isReady() const;

    using WindowId = unsigned long;

    /** The deepest viewable window of exactly this size at or below the given one; 0 if none. */
    WindowId findWindowOfSize (WindowId top, int width, int height) const;

    /** The root window of the display. */
    WindowId rootWindow() const;

    /** The size of a window, or an empty rectangle when there is none. */
    juce::Rectangle<int> sizeOf (WindowId window) const;

    /** The window's pixels as the server holds them. */
    juce::Image grab (WindowId window) const;

    /** Moves the pointer to a point given in a window's own pixels. */
    void movePointer (WindowId window, juce::Point<int> position);

    void pressButton();
    void releaseButton();
    void pressAlt();
    void releaseAlt();

  private:
    struct Connection;
    std::unique_ptr<Connection> connection;
};
