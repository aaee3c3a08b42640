#pragma once

#include <juce_core/juce_core.h>

#include <ctime>

namespace velquor
{
/** What the saved state records about the machine: user, host executable and clock.

    Each value comes from JUCE or the C library; tests can pin them to fixed values.
*/
struct PlatformInfo
{
    /** Login name of the current user, empty when it cannot be read. */
    static juce::String logonName();

    /** Full path of the host application's executable file. */
    static juce::String hostApplicationPath();

    /** Current calendar time. */
    static std::time_t currentTime();

    /** Replacements for the three sources above; a null member keeps the real source. */
    struct Overrides
    {
        juce::String (*logonName)() = nullptr;
        juce::String (*hostApplicationPath)() = nullptr;
        std::time_t (*currentTime)() = nullptr;
    };

    static void setOverrides (const Overrides& newOverrides);
};
} // namespace velquor
