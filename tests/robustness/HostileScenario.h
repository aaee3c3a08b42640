#pragma once

#include "ReferenceEngine.h"

#include <random>
#include <vector>

namespace velquor::testing
{
/** One block of a randomized session: its size, transport, sample rate, parameters and input. */
struct ScenarioBlock
{
    int numFrames = 0;
    Transport transport;
    double sampleRate = 48000.0;
    bool sampleRateChanged = false;
    float offset = 0.5f;
    float crossfade = 0.31f;
};

/** Draws blocks from a fixed seed: mostly a plausible session, with hostile values mixed in.

    Sizes 0 to 4096 and now and then a very long block; tempos from below 1 to 999 bpm and 0,
    negative, infinite and not-a-number; numerators -1 to 32; sample rates 8000 to 384000 Hz and
    the rejected ones; recording toggled; play head and position sometimes absent; inputs with
    NaN, infinities and denormals.
*/
class HostileScenario
{
  public:
    HostileScenario (unsigned seed, int longestBlock);

    ScenarioBlock nextBlock();

    /** Fills a channel with input for a block. */
    void fillInput (float* samples, int numFrames);

    /** Sample rates in the range and beyond it at both ends. */
    double drawSampleRate();

  private:
    double drawTempo();
    double uniform (double low, double high);
    bool chance (double probability);

    std::mt19937 random;
    int longestBlock;
    ScenarioBlock current;
    double ppq = 0.0;
};
} // namespace velquor::testing
