#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace juce
{
/** One frame of audio, as the per-frame operation sees it. */
struct StereoSample
{
    float left;
    float right;
};

/** Processor base that turns JUCE's block callback into one processSample() call per frame.

    It also keeps the saved-state document ("settings" with its settings map) and a default
    program list for processors that do not supply their own.
*/
class AudioProcessorVelquor : public AudioProcessor
{
  public:
    explicit AudioProcessorVelquor (const BusesProperties& buses);
    ~AudioProcessorVelquor() override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    /** The frame driver: limits each input frame, serves control updates and calls processSample(). */
    void processBlock (AudioBuffer<float>& buffer, MidiBuffer& midiMessages) override;
    using AudioProcessor::processBlock;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const String getProgramName (int index) override;
    void changeProgramName (int index, const String& newName) override;

    void getStateInformation (MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    /** Control-rate hook: called when an update is requested and every 65536 frames. */
    virtual void updateControls() = 0;

    /** The per-frame operation, called once per frame in frame order on the audio thread. */
    virtual StereoSample processSample (StereoSample input) = 0;

    /** Called once per block, before the first frame, with the number of frames to process. */
    virtual void prepareBlock (AudioBuffer<float>& buffer, int numFrames);

    /** Inserts or replaces an entry of the settings map. */
    void setSetting (String key, String value);

    /** Cuts a path at every "/"; empty pieces are kept except after a final "/". */
    std::vector<std::string> splitPathComponents (const std::string& path) const;

    /** Adds the "Default" program when the list is empty. */
    void ensureDefaultProgram();

    /** Frames per control-rate period; the counter wraps to 0 after this many. */
    static constexpr int controlPeriod = 65536;

  protected:
    /** The rate, in Hz, that the derived processor computes with; only its frame code writes it,
        so what it derives from the rate can be kept from frame to frame. */
    double currentSampleRate = 96000.0;

  public:
    int controlCounter = 0;
    std::atomic<bool> needsControlUpdate{true};
    std::map<String, String> settingsMap;
    std::vector<std::pair<String, String>> programs;
    int currentProgram = 0;
    int lastLoadedProgram = -1;
    MemoryBlock programStateBlock{65536};

  protected:
    /** Frames processed per host frame; fixed at 1. */
    int oversamplingFactor = 1;

  private:
    String hostApplicationTail() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioProcessorVelquor)
};
} // namespace juce
