/*
 * Each getter calls its override when one is set and the JUCE or C library source otherwise; the
 * overrides live in one function-local static that setOverrides replaces whole, so members left
 * null restore the real sources.
 */
#include "PlatformInfo.h"

namespace velquor
{
namespace
{
PlatformInfo::Overrides& overrides()
{
    static PlatformInfo::Overrides current;
    return current;
}
} // namespace

juce::String PlatformInfo::logonName()
{
    if (auto* source = overrides().logonName)
        return source();
    return juce::SystemStats::getLogonName();
}

juce::String PlatformInfo::hostApplicationPath()
{
    if (auto* source = overrides().hostApplicationPath)
        return source();
    return juce::File::getSpecialLocation (juce::File::hostApplicationPath).getFullPathName();
}

std::time_t PlatformInfo::currentTime()
{
    if (auto* source = overrides().currentTime)
        return source();
    return std::time (nullptr);
}

void PlatformInfo::setOverrides (const Overrides& newOverrides)
{
    overrides() = newOverrides;
}
} // namespace velquor
