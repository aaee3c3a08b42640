/*
 * Produces a reproducible randomized session: every draw comes from the one std::mt19937 seeded in
 * the constructor, so the same seed and the same order of nextBlock, fillInput and drawSampleRate
 * calls give the same blocks. nextBlock changes one stored block in place and returns a copy, so
 * tempo, numerator, recording and sample rate persist until redrawn, while the musical position
 * lives in its own accumulator.
 */
#include "HostileScenario.h"

#include <cmath>
#include <limits>

namespace velquor::testing
{
namespace
{
constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
// Ordinary blocks are 0 to 4096 frames; the rare long draw runs from here to longestBlock, so
// longestBlock must be at least this for that distribution to be valid.
constexpr int typicalLongestBlock = 4096;
} // namespace

HostileScenario::HostileScenario (unsigned seed, int longestBlockToUse)
    : random (seed), longestBlock (longestBlockToUse)
{
    current.transport.bpm = 120.0;
    current.transport.numerator = 4;
    current.transport.ppqPosition = 0.0;
}

double HostileScenario::uniform (double low, double high)
{
    return std::uniform_real_distribution<double> (low, high) (random);
}

bool HostileScenario::chance (double probability)
{
    return std::bernoulli_distribution (probability) (random);
}

double HostileScenario::drawSampleRate()
{
    // Each value here lies outside the window 999 < rate < 10000000001 that ReferenceEngine
    // accepts, so it keeps its previous rate. Overall: 20% rejected, 40% common, 40% any whole
    // rate in range.
    static constexpr double rejected[] = {0.0, 999.0, -48000.0, 10000000001.0, 1.0e12, 1.0};
    if (chance (0.2))
        return rejected[std::uniform_int_distribution<std::size_t> (0, std::size (rejected) - 1) (random)];
    static constexpr double common[] = {8000.0, 44100.0, 48000.0, 96000.0, 192000.0, 384000.0};
    if (chance (0.5))
        return common[std::uniform_int_distribution<std::size_t> (0, std::size (common) - 1) (random)];
    return std::round (uniform (8000.0, 384000.0));
}

double HostileScenario::drawTempo()
{
    // One pick splits the tempo: 55% ordinary, 10% below 1 bpm, 10% up to 999 bpm, and 25% from
    // the hostile list, which includes negative zero and a subnormal.
    const double pick = uniform (0.0, 1.0);
    if (pick < 0.55)
        return uniform (40.0, 240.0);
    if (pick < 0.65)
        return uniform (0.001, 1.0);
    if (pick < 0.75)
        return uniform (240.0, 999.0);
    static constexpr double hostile[] = {0.0,       -120.0,     -0.0,     infinity,
                                         -infinity, notANumber, 1.0e-310, 1.0e300};
    return hostile[std::uniform_int_distribution<std::size_t> (0, std::size (hostile) - 1) (random)];
}

ScenarioBlock HostileScenario::nextBlock()
{
    auto& block = current;
    auto& transport = block.transport;

    block.numFrames = chance (0.01)
                          ? std::uniform_int_distribution<int> (typicalLongestBlock, longestBlock) (random)
                          : std::uniform_int_distribution<int> (0, typicalLongestBlock) (random);

    block.sampleRateChanged = chance (0.03);
    if (block.sampleRateChanged)
        block.sampleRate = drawSampleRate();

    if (chance (0.05))
        transport.bpm = drawTempo();
    if (chance (0.02))
        transport.bpm.reset();
    if (chance (0.05))
        transport.numerator = std::uniform_int_distribution<int> (-1, 32) (random);
    if (chance (0.02))
        transport.numerator.reset();
    if (chance (0.02))
        transport.isRecording = !transport.isRecording;
    // Redrawn on every block, so each absence lasts one block.
    transport.hasPlayHead = !chance (0.03);
    transport.hasPosition = !chance (0.03);

    // The position mostly advances with the music; now and then it jumps, goes missing or turns hostile.
    const double bpm = transport.bpm.value_or (120.0);
    // Example: 512 frames at 120 bpm and 48000 Hz advance ppq by 512 * 120 / 2880000 = 0.0213. An
    // absent tempo counts as 120; non-positive or non-finite tempos and non-positive rates leave
    // the position where it was.
    if (std::isfinite (bpm) && bpm > 0.0 && block.sampleRate > 0.0)
        ppq += block.numFrames * bpm / (60.0 * block.sampleRate);
    if (chance (0.03))
        ppq = uniform (-1000.0, 100000.0);
    if (!std::isfinite (ppq) || std::fabs (ppq) > 1.0e12)
        ppq = 0.0;
    // Hostile positions go only into the transport, never into the accumulator, so the next block
    // resumes from a finite position.
    transport.ppqPosition = ppq;
    if (chance (0.01))
        transport.ppqPosition = chance (0.5) ? notANumber : (chance (0.5) ? infinity : 1.0e308);
    if (chance (0.01))
        transport.ppqPosition.reset();

    // Automation on every block: the offset mostly on its choices, the crossfade anywhere.
    block.offset = chance (0.8)
                       ? static_cast<float> (std::uniform_int_distribution<int> (0, 6) (random)) / 6.0f
                       : static_cast<float> (uniform (0.0, 1.0));
    // The offset drawn above lands 80% of the time exactly on k/6, which ReferenceEngine's round(6
    // * v) maps back to choice k.
    block.crossfade = static_cast<float> (uniform (0.0, 1.0));
    return block;
}

void HostileScenario::fillInput (float* samples, int numFrames)
{
    std::uniform_real_distribution<float> level (-40.0f, 40.0f);
    for (int frame = 0; frame < numFrames; ++frame)
        samples[frame] = level (random);

    // Empty blocks return here, which also keeps the frame distribution below from being built
    // over 0 to -1. One block in ten gets eight hostile values at random frames; a frame may be
    // hit twice.
    if (numFrames == 0 || !chance (0.1))
        return;
    static constexpr float hostile[] = {std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(),
                                        -std::numeric_limits<float>::infinity(),
                                        1.0e-40f,
                                        -1.0e-42f,
                                        1.0e30f};
    for (int count = 0; count < 8; ++count)
    {
        const auto frame = std::uniform_int_distribution<int> (0, numFrames - 1) (random);
        samples[frame] =
            hostile[std::uniform_int_distribution<std::size_t> (0, std::size (hostile) - 1) (random)];
    }
}
} // namespace velquor::testing
