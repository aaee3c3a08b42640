#pragma once

#include "effect/VelquorAudioProcessor.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velquor::testing
{
/** Loads one block into a real effect instance and checks what a host relies on.

    Every load starts from the same non-default baseline, so a block that changes anything it
    should not is caught. The properties:
    - every parameter lies within 0 to 1 afterwards;
    - the settings map holds no empty key and no empty value;
    - a block that must be refused changes no parameter and no map entry;
    - a block that must be accepted sets exactly its parameters and replaces the map with its
      attributes;
    - a save of the loaded state loads back to the same parameter values and carried entries,
      and a second round trip changes nothing at all;
    - a parameter changed after a load is saved with its new value.
*/
class StateLoadChecker
{
  public:
    enum class Outcome
    {
        accepted,
        refused
    };

    StateLoadChecker();
    ~StateLoadChecker();

    /** Checks a block whose outcome is known: empty when every property holds, else what went wrong. */
    std::string check (const void* data, std::size_t size, Outcome outcome);

    /** Checks an arbitrary block. Where requiredOutcome() tells, that is the outcome; elsewhere the
        reader's own filter decides, and the load is held to its verdict. */
    std::string check (const void* data, std::size_t size);

    /** The outcome any reader must give: refused for a block without JUCE's header or text, decided
        by the root tag for a plain document, and nothing for every other text. */
    static std::optional<Outcome> requiredOutcome (const void* data, std::size_t size);

    /** The block a host would store for the given XML text (JUCE's header and trailing zero). */
    static juce::MemoryBlock wrapAsStateBlock (const void* text, std::size_t size);

    /** Whether the block begins with the state block's magic number. */
    static bool hasStateMagic (const void* data, std::size_t size);

  private:
    void loadBaseline (VelquorAudioProcessor& processor) const;
    std::string checkRoundTrips (const std::vector<float>& loadedValues,
                                 const std::map<juce::String, juce::String>& loadedSettings);

    std::unique_ptr<VelquorAudioProcessor> loaded;
    std::unique_ptr<VelquorAudioProcessor> reloaded;
};
} // namespace velquor::testing
