#include "PlatformInfo.h"

namespace juce
{
namespace
{
PlatformInfo::Overrides& overrides()
{
    static PlatformInfo::Overrides current;
    return current;
}
} // namespace

String PlatformInfo::logonName()
{
    if (auto* source = overrides().logonName)
        return source();
    return SystemStats::getLogonName();
}

String PlatformInfo::hostApplicationPath()
{
    if (auto* source = overrides().hostApplicationPath)
        return source();
    return File::getSpecialLocation (File::hostApplicationPath).getFullPathName();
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
} // namespace juce
