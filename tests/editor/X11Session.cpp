/*
 * Drives a live X server for editor tests. It opens a display, checks for the XTest extension,
 * finds a viewable window of a given size under a top window, copies that window's pixels into a
 * JUCE image, and fakes pointer motion, left-button presses and left-Alt presses. The display
 * lives in a private Connection created by the constructor and closed by the destructor. The other
 * methods use the display without checking it, so isReady must hold before they are called. Each
 * faked event is flushed at once so the server gets it before the test goes on.
 */
#include "X11Session.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{
/** JUCE installs no X error handler outside a JUCE application and leaves that to its host;
    like a host, ignore errors (JUCE sets properties that a bare server without a window
    manager does not know) instead of letting Xlib end the process. */
int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

struct X11Session::Connection
{
    Display* display = nullptr;
    bool hasTest = false;
};

X11Session::X11Session() : connection (std::make_unique<Connection>())
{
    // The handler is set before the display opens, so errors on this connection are already
    // covered.
    XSetErrorHandler (ignoreXError);
    connection->display = XOpenDisplay (nullptr);

    if (connection->display != nullptr)
    {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        // Only the result is kept; the version and base numbers it fills in go unused.
        connection->hasTest =
            XTestQueryExtension (connection->display, &eventBase, &errorBase, &major, &minor);
    }
}

X11Session::~X11Session()
{
    if (connection->display != nullptr)
        XCloseDisplay (connection->display);
}

bool X11Session::isReady() const
{
    // A display alone is not enough, because every faked input goes through XTest.
    return connection->display != nullptr && connection->hasTest;
}

X11Session::WindowId X11Session::findWindowOfSize (WindowId top, int width, int height) const
{
    XWindowAttributes attributes{};

    // Returns 0 (none found) for an unmapped window, or one that cannot be queried, and skips
    // everything below it.
    if (XGetWindowAttributes (connection->display, top, &attributes) == 0 ||
        attributes.map_state != IsViewable)
        return 0;

    // The deepest match: a host window sized to fit a plug-in's view holds the view's own window.
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    WindowId found = 0;

    if (XQueryTree (connection->display, top, &root, &parent, &children, &count) != 0)
    {
        // Children are searched depth-first and the search stops at the first match. A 400 by 300
        // host holding a 400 by 300 view therefore gives the view, not the host.
        for (unsigned int i = 0; i < count && found == 0; ++i)
            found = findWindowOfSize (children[i], width, height);

        if (children != nullptr)
            XFree (children);
    }

    if (found == 0 && attributes.width == width && attributes.height == height)
        found = top;

    return found;
}

X11Session::WindowId X11Session::rootWindow() const
{
    return DefaultRootWindow (connection->display);
}

juce::Rectangle<int> X11Session::sizeOf (WindowId window) const
{
    XWindowAttributes attributes{};

    // Window 0 or a failed query gives an empty rectangle, which grab treats as nothing to
    // capture.
    if (window == 0 || XGetWindowAttributes (connection->display, window, &attributes) == 0)
        return {};

    return {attributes.width, attributes.height};
}

juce::Image X11Session::grab (WindowId window) const
{
    const auto size = sizeOf (window);

    if (size.isEmpty())
        return {};

    // The sync makes the server finish pending drawing before its pixels are read.
    XSync (connection->display, False);
    auto* pixels = XGetImage (connection->display, window, 0, 0, static_cast<unsigned int> (size.getWidth()),
                              static_cast<unsigned int> (size.getHeight()), AllPlanes, ZPixmap);

    if (pixels == nullptr)
        return {};

    juce::Image image (juce::Image::RGB, size.getWidth(), size.getHeight(), false);

    for (int y = 0; y < size.getHeight(); ++y)
        for (int x = 0; x < size.getWidth(); ++x)
        {
            const auto value = XGetPixel (pixels, x, y);
            // Each channel is masked and shifted by a fixed amount. With a red mask of 0xff0000, a
            // pixel 0x336699 gives red 0x33, green 0x66 and blue 0x99.
            image.setPixelAt (x, y,
                              juce::Colour (static_cast<juce::uint8> ((value & pixels->red_mask) >> 16),
                                            static_cast<juce::uint8> ((value & pixels->green_mask) >> 8),
                                            static_cast<juce::uint8> (value & pixels->blue_mask)));
        }

    XDestroyImage (pixels);
    return image;
}

void X11Session::movePointer (WindowId window, juce::Point<int> position)
{
    int rootX = 0, rootY = 0;
    Window child = 0;
    // XTest moves the pointer in root coordinates, so the window-relative position is translated
    // first.
    XTranslateCoordinates (connection->display, window, DefaultRootWindow (connection->display), position.x,
                           position.y, &rootX, &rootY, &child);
    XTestFakeMotionEvent (connection->display, DefaultScreen (connection->display), rootX, rootY,
                          CurrentTime);
    XFlush (connection->display);
}

void X11Session::pressButton()
{
    // Press and release are separate calls, so a test can move the pointer between them to drag.
    XTestFakeButtonEvent (connection->display, Button1, True, CurrentTime);
    XFlush (connection->display);
}

void X11Session::releaseButton()
{
    XTestFakeButtonEvent (connection->display, Button1, False, CurrentTime);
    XFlush (connection->display);
}

void X11Session::pressAlt()
{
    // The key stays held until releaseAlt, so button events sent in between come with Alt down.
    XTestFakeKeyEvent (connection->display, XKeysymToKeycode (connection->display, XK_Alt_L), True,
                       CurrentTime);
    XFlush (connection->display);
}

void X11Session::releaseAlt()
{
    XTestFakeKeyEvent (connection->display, XKeysymToKeycode (connection->display, XK_Alt_L), False,
                       CurrentTime);
    XFlush (connection->display);
}
