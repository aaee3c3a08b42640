#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

/** A small VST3 host for tests: it loads the built module as a DAW does and drives it.

    The processor side goes through JUCE's own VST3 hosting (PluginHost, HostedPlugin); the details
    that JUCE's host hides (factory, class information, the component state, the controller) are
    reached through the module's raw VST3 entry points (RawModule).
*/
namespace velquor::testhost
{
/** The plug-in's parameters in the host's order; the client's "Bypass" comes last. */
constexpr int offsetParameter = 0;
constexpr int crossfadeParameter = 1;
constexpr int bypassParameter = 2;

/** The bundle under test: $VELQUOR_VST3_BUNDLE when set, else the bundle that the build made. */
juce::File bundlePath();

/** Makes the process fit to host: X11 threading, a tolerant X error handler, then JUCE's GUI
    initialisation on the calling thread, which becomes the message thread. Idempotent. */
void initialiseHostProcess();

/** Runs the host's message loop for the given time (latency changes arrive through it). */
void pumpMessages (int milliseconds);

/** Runs the message loop until the condition holds or the timeout passes; returns the condition. */
bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds = 2000);

//==============================================================================
/** The host's transport as the plug-in reads it; a playing transport moves on after each block. */
class TestPlayHead : public juce::AudioPlayHead
{
  public:
    double bpm = 120.0;
    int numerator = 4;
    int denominator = 4;
    double ppqPosition = 0.0;
    juce::int64 timeInSamples = 0;
    bool isPlaying = true;
    bool isRecording = false;

    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves the position on by one block when playing. */
    void advance (int numFrames, double sampleRate);
};

//==============================================================================
/** One instance of the plug-in, created through JUCE's VST3 hosting. */
class HostedPlugin
{
  public:
    explicit HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance);
    ~HostedPlugin();

    juce::AudioPluginInstance& instance() noexcept { return *plugin; }
    TestPlayHead& playHead() noexcept { return transport; }

    /** Activates the instance (JUCE's prepareToPlay). */
    void prepare (double sampleRate, int blockSize);

    /** Deactivates the instance (JUCE's releaseResources). */
    void release();

    /** Processes one block in place, then moves the play head on. */
    void processBlock (juce::AudioBuffer<float>& block);

    /** Runs a whole signal through in blocks of the prepared size and returns the output. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input);

    /** Processes silence for the given number of frames and returns the output. */
    juce::AudioBuffer<float> processSilence (int numFrames);

    /** The host's parameters in the plug-in's order; the third is the client's "Bypass". */
    juce::AudioProcessorParameter& parameter (int index);

    /** Sets a parameter as host automation does; the plug-in sees it with the next block. */
    void setParameter (int index, float normalisedValue);

    /** The latency the host has been told of; runs the message loop first for the given time. */
    int latencySamples (int pumpMilliseconds = 0);

    /** Runs the message loop until the host knows the given latency; false on timeout. */
    bool waitForLatency (int expectedSamples, int timeoutMilliseconds = 2000);

    /** JUCE's host state: component and controller state wrapped together. */
    juce::MemoryBlock getHostState();
    void setHostState (const juce::MemoryBlock& state);

    /** The raw VST3 component state (IComponent::getState / setState). */
    juce::MemoryBlock getComponentState();
    bool setComponentState (const juce::MemoryBlock& state);

    int blockSize() const noexcept { return preparedBlockSize; }

  private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    TestPlayHead transport;
    int preparedBlockSize = 512;
};

//==============================================================================
/** Loads the bundle through JUCE's VST3PluginFormat, as a DAW's scanner does. */
class PluginHost
{
  public:
    /** Initialises the process (initialiseHostProcess) and scans the bundle. */
    explicit PluginHost (const juce::File& bundle = bundlePath());

    /** One host for the whole test program, scanning the bundle under test once. */
    static PluginHost& shared();

    /** The plug-in descriptions the scan found (one for this module). */
    const juce::OwnedArray<juce::PluginDescription>& descriptions() const noexcept { return found; }

    /** Creates an instance; not yet prepared. Null when the module cannot be loaded. */
    std::unique_ptr<HostedPlugin> createPlugin (double sampleRate = 48000.0, int blockSize = 512);

    /** Creates an instance and prepares it with the given bus layout (stereo by default). */
    std::unique_ptr<HostedPlugin>
    createPreparedPlugin (double sampleRate = 48000.0, int blockSize = 512,
                          const juce::AudioChannelSet& channels = juce::AudioChannelSet::stereo());

  private:
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
};

//==============================================================================
/** A growable in-memory IBStream, for states and the compatibility query. */
class MemoryStream : public Steinberg::IBStream
{
  public:
    MemoryStream() = default;
    explicit MemoryStream (const juce::MemoryBlock& initialContent);
    virtual ~MemoryStream() = default;

    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID targetIid, void** object) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes,
                                        Steinberg::int32* numBytesRead) override;
    Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes,
                                         Steinberg::int32* numBytesWritten) override;
    Steinberg::tresult PLUGIN_API seek (Steinberg::int64 position, Steinberg::int32 mode,
                                        Steinberg::int64* result) override;
    Steinberg::tresult PLUGIN_API tell (Steinberg::int64* position) override;

    const juce::MemoryBlock& data() const noexcept { return content; }

  private:
    std::atomic<Steinberg::uint32> refCount{1};
    juce::MemoryBlock content;
    std::size_t cursor = 0;
};

/** Releases a VST3 interface pointer when it goes out of scope. */
template <typename Interface> class ComPtr
{
  public:
    ComPtr() = default;
    explicit ComPtr (Interface* owned) noexcept : pointer (owned) {}
    ComPtr (ComPtr&& other) noexcept : pointer (std::exchange (other.pointer, nullptr)) {}
    ComPtr& operator= (ComPtr&& other) noexcept
    {
        std::swap (pointer, other.pointer);
        return *this;
    }
    ComPtr (const ComPtr&) = delete;
    ComPtr& operator= (const ComPtr&) = delete;
    ~ComPtr()
    {
        if (pointer != nullptr)
            pointer->release();
    }

    Interface* get() const noexcept { return pointer; }
    Interface* operator->() const noexcept { return pointer; }
    explicit operator bool() const noexcept { return pointer != nullptr; }

    /** Asks for another interface of the same object; empty when it has none. */
    template <typename Other> ComPtr<Other> query (const Steinberg::TUID iid) const
    {
        void* other = nullptr;
        if (pointer == nullptr || pointer->queryInterface (iid, &other) != Steinberg::kResultOk)
            return {};
        return ComPtr<Other> (static_cast<Other*> (other));
    }

  private:
    Interface* pointer = nullptr;
};

} // namespace velquor::testhost

namespace Steinberg
{
/** The plug-in compatibility interface as the SDK declares it (not in JUCE 7's SDK copy). Under
    the SDK's own name, so that the module's class and this declaration are one type to tools
    that check the dynamic type of a call (UBSan's vptr check). */
class IPluginCompatibility : public FUnknown
{
  public:
    /** Writes a JSON array of the classes this plug-in can replace. */
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;
};
} // namespace Steinberg

namespace velquor::testhost
{
using Steinberg::IPluginCompatibility;

/** Interface identifier of IPluginCompatibility. */
inline const Steinberg::TUID pluginCompatibilityIid =
    INLINE_UID (0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6);

/** A class identifier as the bytes of a TUID. */
using ClassId = std::array<Steinberg::int8, 16>;

/** Builds a class identifier from JUCE's four 32-bit words, in the SDK's byte order. */
ClassId makeClassId (Steinberg::uint32 word1, Steinberg::uint32 word2, Steinberg::uint32 word3,
                     Steinberg::uint32 word4);

/** A class of the module's factory, as getClassInfo2 and getClassInfoUnicode describe it. */
struct ClassInfo
{
    ClassId classId{};
    Steinberg::int32 cardinality = 0;
    std::string category;
    std::string name;
    std::string vendor;
    std::string version;
    std::string sdkVersion;
    std::string subCategories;
    Steinberg::uint32 classFlags = 0;
    juce::String unicodeName; ///< the same class through getClassInfoUnicode
    juce::String unicodeVendor;
    juce::String unicodeSdkVersion;
};

/** The module as its raw VST3 entry points show it. */
class RawModule
{
  public:
    /** Loads the module's binary and calls its module entry; check isLoaded(). */
    explicit RawModule (const juce::File& bundle = bundlePath());
    ~RawModule();

    bool isLoaded() const noexcept { return pluginFactory != nullptr; }

    /** The address of an exported symbol, or null. */
    void* findExport (const char* name);

    Steinberg::IPluginFactory* factory() const noexcept { return pluginFactory; }
    Steinberg::PFactoryInfo factoryInfo() const;
    std::vector<ClassInfo> classes() const;

    /** Creates an instance of a class with the given interface; empty on failure. */
    template <typename Interface>
    ComPtr<Interface> create (const ClassId& classId, const Steinberg::TUID iid) const
    {
        void* object = nullptr;
        if (pluginFactory == nullptr ||
            pluginFactory->createInstance (classId.data(), iid, &object) != Steinberg::kResultOk)
            return {};
        return ComPtr<Interface> (static_cast<Interface*> (object));
    }

  private:
    juce::DynamicLibrary library;
    bool entered = false;
    Steinberg::IPluginFactory* pluginFactory = nullptr;
};

/** The binary inside a bundle for this platform. */
juce::File moduleBinary (const juce::File& bundle);
} // namespace velquor::testhost
