#pragma once

#include "effect/VelquorAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velquor::testing
{
/** Loads one block into a real effect instance and checks what a host relies on.

    Every load starts from the same non-default baseline, so a block that changes anything it
    should not is caught. The properties:
    - every parameter lies within 0 to 1 afterwards;
    - the settings map holds no empty key and no empty value;
    - a block that is not a "settings" document changes no parameter and no map entry;
    - an accepted document sets exactly its parameters and replaces the map with its attributes;
    - a save of the loaded state loads back to the same parameter values and carried entries,
      and a second round trip changes nothing at all.
*/
class StateLoadChecker
{
  public:
    StateLoadChecker();
    ~StateLoadChecker();

    /** Empty when every property holds, else what went wrong. */
    std::string check (const void* data, std::size_t size);

    /** The block a host would store for the given XML text (JUCE's header and trailing zero). */
    static juce::MemoryBlock wrapAsStateBlock (const void* text, std::size_t size);

    /** Whether the block begins with the state block's magic number. */
    static bool hasStateMagic (const void* data, std::size_t size);

  private:
    void loadBaseline (VelquorAudioProcessor& processor) const;

    std::unique_ptr<VelquorAudioProcessor> loaded;
    std::unique_ptr<VelquorAudioProcessor> reloaded;
};
} // namespace velquor::testing
