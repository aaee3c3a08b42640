/*
 * Supplies the host side the tests drive, by two routes. RawModule opens the bundle's binary
 * itself, calls the platform's module entry, fetches the VST3 factory and reads its class
 * information, then calls the module exit in its destructor. PluginHost scans the bundle through
 * JUCE's VST3 format and creates HostedPlugin instances; each one points the plug-in at its own
 * TestPlayHead, feeds audio in slices of the prepared block size and advances that transport after
 * every block. MemoryStream is a reference-counted in-memory IBStream that carries component state
 * in and out, and both routes first run a one-time JUCE initialisation that lasts until the
 * process exits.
 */
#include "VelquorTestHost.h"

#include <pluginterfaces/vst/ivstcomponent.h>

#include <algorithm>
#include <cstring>

#if JUCE_LINUX || JUCE_BSD
#include <X11/Xlib.h>
#endif

namespace velquor::testhost
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// Xlib's default handlers end the process on the first error from a bare X server.
int ignoreXError (Display*, XErrorEvent*)
{
    // Returning 0 tells Xlib the error was handled, so the process keeps running.
    return 0;
}
#endif

// Handles a char field that may fill its whole capacity with no closing zero: strnlen stops at the
// first zero or at capacity, whichever comes first.
std::string fixedText (const char* text, std::size_t capacity)
{
    return std::string (text, strnlen (text, capacity));
}

// Converts a zero-terminated UTF-16 VST3 string into a juce::String.
juce::String unicodeText (const Steinberg::char16* text)
{
    return juce::String (
        juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}
} // namespace

juce::File bundlePath()
{
    // A path set in the environment wins over the compiled-in default; an empty value counts as
    // unset.
    const auto fromEnvironment = juce::SystemStats::getEnvironmentVariable ("VELQUOR_VST3_BUNDLE", {});
    if (fromEnvironment.isNotEmpty())
        return juce::File (fromEnvironment);
    return juce::File (VELQUOR_VST3_BUNDLE);
}

// The bundle's name without its extension names the binary, so X.vst3 maps to
// Contents/x86_64-linux/X.so, or on Windows to Contents/x86_64-win/X.vst3.
juce::File moduleBinary (const juce::File& bundle)
{
    const auto name = bundle.getFileNameWithoutExtension();
#if JUCE_WINDOWS
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (name + ".vst3");
#else
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-linux").getChildFile (name + ".so");
#endif
}

void initialiseHostProcess()
{
    // Lives as long as the process: plug-in modules stay loaded until exit. Held by a static
    // pointer, so leak checkers see it as reachable.
    static const juce::ScopedJuceInitialiser_GUI* const initialiser = []
    {
#if JUCE_LINUX || JUCE_BSD
        // XInitThreads must come before any other Xlib call, so it runs before JUCE's initialiser
        // opens a display.
        XInitThreads();
        XSetErrorHandler (ignoreXError);
#endif
        return new juce::ScopedJuceInitialiser_GUI();
    }();
    juce::ignoreUnused (initialiser);
}

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

bool pumpMessagesUntil (const std::function<bool()>& condition, int timeoutMilliseconds)
{
    // The condition is checked before the deadline, so a condition that already holds returns true
    // even with a zero timeout; otherwise the loop runs in 5 ms slices until the condition holds
    // or time runs out.
    constexpr int sliceMilliseconds = 5;
    const auto deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMilliseconds);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
            return false;
        pumpMessages (sliceMilliseconds);
    }
    return true;
}

//==============================================================================
juce::Optional<juce::AudioPlayHead::PositionInfo> TestPlayHead::getPosition() const
{
    // Reports the fields exactly as the tests set them; only advance moves the position and the
    // sample time.
    PositionInfo info;
    info.setBpm (bpm);
    info.setTimeSignature (TimeSignature{numerator, denominator});
    info.setPpqPosition (ppqPosition);
    info.setTimeInSamples (timeInSamples);
    info.setIsPlaying (isPlaying);
    info.setIsRecording (isRecording);
    return info;
}

void TestPlayHead::advance (int numFrames, double sampleRate)
{
    // A stopped transport or an unset sample rate leaves the position where it is, which also
    // keeps the division below away from zero.
    if (!isPlaying || sampleRate <= 0.0)
        return;
    constexpr double secondsPerMinute = 60.0;
    // At 120 bpm and 48000 Hz, 512 frames move the position by 512 × 120 / 2,880,000 ≈ 0.0213
    // quarter notes.
    ppqPosition += numFrames * bpm / (secondsPerMinute * sampleRate);
    timeInSamples += numFrames;
}

//==============================================================================
HostedPlugin::HostedPlugin (std::unique_ptr<juce::AudioPluginInstance> instance)
    : plugin (std::move (instance))
{
    // The play head is this object's own transport, so the destructor has to clear it before the
    // transport is destroyed.
    plugin->setPlayHead (&transport);
}

HostedPlugin::~HostedPlugin()
{
    plugin->releaseResources();
    plugin->setPlayHead (nullptr);
}

void HostedPlugin::prepare (double sampleRate, int blockSize)
{
    // Kept for process, which slices its input into blocks of this size; prepare must therefore be
    // called before process.
    preparedBlockSize = blockSize;
    plugin->prepareToPlay (sampleRate, blockSize);
}

void HostedPlugin::release()
{
    plugin->releaseResources();
}

void HostedPlugin::processBlock (juce::AudioBuffer<float>& block)
{
    juce::MidiBuffer midi;
    plugin->processBlock (block, midi);
    // The transport advances after the block, so each block sees the position at its own start.
    transport.advance (block.getNumSamples(), plugin->getSampleRate());
}

juce::AudioBuffer<float> HostedPlugin::process (const juce::AudioBuffer<float>& input)
{
    const int numChannels = input.getNumChannels();
    const int numFrames = input.getNumSamples();
    juce::AudioBuffer<float> output (numChannels, numFrames);
    // One scratch buffer is reused throughout; setSize with avoidReallocating keeps its storage
    // when a shorter final block shrinks it.
    juce::AudioBuffer<float> block (numChannels, preparedBlockSize);

    for (int start = 0; start < numFrames; start += preparedBlockSize)
    {
        // 12000 frames in 500-frame blocks give 24 full blocks, while 1000 frames in 512-frame
        // blocks give one of 512 and one of 488.
        const int length = std::min (preparedBlockSize, numFrames - start);
        block.setSize (numChannels, length, false, false, true);
        for (int channel = 0; channel < numChannels; ++channel)
            block.copyFrom (channel, 0, input, channel, start, length);

        processBlock (block);

        for (int channel = 0; channel < numChannels; ++channel)
            output.copyFrom (channel, start, block, channel, 0, length);
    }
    return output;
}

juce::AudioBuffer<float> HostedPlugin::processSilence (int numFrames)
{
    // Silence passes through process like real input, so the plug-in runs its blocks and the
    // transport advances.
    juce::AudioBuffer<float> silence (plugin->getTotalNumOutputChannels(), numFrames);
    silence.clear();
    return process (silence);
}

juce::AudioProcessorParameter& HostedPlugin::parameter (int index)
{
    // index must lie within the processor's parameter list.
    return *plugin->getParameters()[index];
}

void HostedPlugin::setParameter (int index, float normalisedValue)
{
    // Sets the normalised value on the parameter object directly.
    parameter (index).setValue (normalisedValue);
}

int HostedPlugin::latencySamples (int pumpMilliseconds)
{
    // A positive wait first runs the message loop, so pending messages are handled before the
    // latency is read; zero or less reads it at once.
    if (pumpMilliseconds > 0)
        pumpMessages (pumpMilliseconds);
    return plugin->getLatencySamples();
}

bool HostedPlugin::waitForLatency (int expectedSamples, int timeoutMilliseconds)
{
    return pumpMessagesUntil ([&] { return plugin->getLatencySamples() == expectedSamples; },
                              timeoutMilliseconds);
}

juce::MemoryBlock HostedPlugin::getHostState()
{
    juce::MemoryBlock state;
    plugin->getStateInformation (state);
    return state;
}

void HostedPlugin::setHostState (const juce::MemoryBlock& state)
{
    plugin->setStateInformation (state.getData(), static_cast<int> (state.getSize()));
}

namespace
{
/** Finds the IComponent behind a JUCE-hosted VST3 instance. */
Steinberg::Vst::IComponent* componentOf (const juce::AudioPluginInstance& plugin)
{
    // getExtensions calls visitVST3Client only for a VST3 instance; for any other kind of instance
    // the component stays null.
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    plugin.getExtensions (visitor);
    return visitor.component;
}
} // namespace

juce::MemoryBlock HostedPlugin::getComponentState()
{
    auto* component = componentOf (*plugin);
    // An empty block is returned both for a non-VST3 instance and for a failed getState, so
    // callers cannot tell these two cases apart.
    if (component == nullptr)
        return {};
    ComPtr<MemoryStream> stream (new MemoryStream());
    if (component->getState (stream.get()) != Steinberg::kResultOk)
        return {};
    return stream->data();
}

bool HostedPlugin::setComponentState (const juce::MemoryBlock& state)
{
    auto* component = componentOf (*plugin);
    if (component == nullptr)
        return false;
    // The stream starts at cursor zero over a copy of the given bytes.
    ComPtr<MemoryStream> stream (new MemoryStream (state));
    return component->setState (stream.get()) == Steinberg::kResultOk;
}

//==============================================================================
PluginHost::PluginHost (const juce::File& bundle)
{
    initialiseHostProcess();
    // JUCE is initialised before the scan; the scan fills found with the bundle's descriptions,
    // which may be none.
    format.findAllTypesForFile (found, bundle.getFullPathName());
}

PluginHost& PluginHost::shared()
{
    // Never destroyed: hosted modules stay loaded until the process ends.
    static auto* host = new PluginHost();
    return *host;
}

std::unique_ptr<HostedPlugin> PluginHost::createPlugin (double sampleRate, int blockSize)
{
    // An empty scan gives null, and the tests assert on that.
    if (found.isEmpty())
        return {};
    juce::String error;
    // Always the first description; the error text is dropped, so a failure shows only as a null
    // result.
    auto instance = format.createInstanceFromDescription (*found.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
        return {};
    return std::make_unique<HostedPlugin> (std::move (instance));
}

std::unique_ptr<HostedPlugin> PluginHost::createPreparedPlugin (double sampleRate, int blockSize,
                                                                const juce::AudioChannelSet& channels)
{
    auto plugin = createPlugin (sampleRate, blockSize);
    if (plugin == nullptr)
        return {};

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channels);
    layout.outputBuses.add (channels);
    // Input and output get the same channel set; a set the plug-in refuses gives null rather than
    // an unprepared instance.
    if (!plugin->instance().setBusesLayout (layout))
        return {};

    plugin->prepare (sampleRate, blockSize);
    return plugin;
}

//==============================================================================
MemoryStream::MemoryStream (const juce::MemoryBlock& initialContent) : content (initialContent) {}

Steinberg::tresult PLUGIN_API MemoryStream::queryInterface (const Steinberg::TUID targetIid, void** object)
{
    // Answers only for IBStream and FUnknown, adding a reference for the caller; any other ID gets
    // a null object and kNoInterface.
    if (Steinberg::FUnknownPrivate::iidEqual (targetIid, Steinberg::IBStream_iid) ||
        Steinberg::FUnknownPrivate::iidEqual (targetIid, Steinberg::FUnknown_iid))
    {
        addRef();
        *object = static_cast<Steinberg::IBStream*> (this);
        return Steinberg::kResultOk;
    }
    *object = nullptr;
    return Steinberg::kNoInterface;
}

Steinberg::uint32 PLUGIN_API MemoryStream::addRef()
{
    return ++refCount;
}

Steinberg::uint32 PLUGIN_API MemoryStream::release()
{
    // Deletes itself when the last reference drops, so a MemoryStream has to be created with new.
    const auto remaining = --refCount;
    if (remaining == 0)
        delete this;
    return remaining;
}

Steinberg::tresult PLUGIN_API MemoryStream::read (void* buffer, Steinberg::int32 numBytes,
                                                  Steinberg::int32* numBytesRead)
{
    if (numBytes < 0)
        return Steinberg::kInvalidArgument;
    // available is zero whenever the cursor is at or past the end, which seek allows; a read there
    // returns kResultOk with zero bytes.
    const auto available = content.getSize() - std::min (cursor, content.getSize());
    // With 10 bytes stored and the cursor at 8, a request for 5 bytes reads 2 and moves the cursor
    // to 10.
    const auto count = std::min (static_cast<std::size_t> (numBytes), available);
    if (count > 0)
        std::memcpy (buffer, static_cast<const char*> (content.getData()) + cursor, count);
    cursor += count;
    if (numBytesRead != nullptr)
        *numBytesRead = static_cast<Steinberg::int32> (count);
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MemoryStream::write (void* buffer, Steinberg::int32 numBytes,
                                                   Steinberg::int32* numBytesWritten)
{
    if (numBytes < 0)
        return Steinberg::kInvalidArgument;
    const auto count = static_cast<std::size_t> (numBytes);
    // Writing past the end grows the block, and setSize zero-fills any gap left by an earlier seek
    // beyond the end.
    if (cursor + count > content.getSize())
        content.setSize (cursor + count, true);
    if (count > 0)
        std::memcpy (static_cast<char*> (content.getData()) + cursor, buffer, count);
    cursor += count;
    if (numBytesWritten != nullptr)
        *numBytesWritten = numBytes;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MemoryStream::seek (Steinberg::int64 position, Steinberg::int32 mode,
                                                  Steinberg::int64* result)
{
    // kIBSeekSet keeps the base at zero; an unknown mode is rejected before the cursor moves.
    Steinberg::int64 base = 0;
    if (mode == kIBSeekCur)
        base = static_cast<Steinberg::int64> (cursor);
    else if (mode == kIBSeekEnd)
        base = static_cast<Steinberg::int64> (content.getSize());
    else if (mode != kIBSeekSet)
        return Steinberg::kInvalidArgument;

    const auto target = base + position;
    // Negative targets are refused, while targets beyond the end are accepted and only matter on
    // the next read or write.
    if (target < 0)
        return Steinberg::kInvalidArgument;
    cursor = static_cast<std::size_t> (target);
    if (result != nullptr)
        *result = target;
    return Steinberg::kResultOk;
}

Steinberg::tresult PLUGIN_API MemoryStream::tell (Steinberg::int64* position)
{
    if (position == nullptr)
        return Steinberg::kInvalidArgument;
    *position = static_cast<Steinberg::int64> (cursor);
    return Steinberg::kResultOk;
}

//==============================================================================
ClassId makeClassId (Steinberg::uint32 word1, Steinberg::uint32 word2, Steinberg::uint32 word3,
                     Steinberg::uint32 word4)
{
    // INLINE_UID lays out the four words as a VST3 class ID, and the bytes are then copied into
    // the comparable ClassId array.
    const Steinberg::TUID uid = INLINE_UID (word1, word2, word3, word4);
    ClassId result;
    std::copy (std::begin (uid), std::end (uid), result.begin());
    return result;
}

RawModule::RawModule (const juce::File& bundle)
{
    initialiseHostProcess();
    // A failed open leaves entered false and the factory null, so the destructor releases nothing
    // and calls no exit.
    if (!library.open (moduleBinary (bundle).getFullPathName()))
        return;

#if JUCE_WINDOWS
    using InitDll = bool (*)();
    // Windows binaries are entered through InitDll with no arguments, other platforms through
    // ModuleEntry with the native library handle.
    if (auto* entry = reinterpret_cast<InitDll> (library.getFunction ("InitDll")))
        entered = entry();
#else
    using ModuleEntry = bool (*) (void*);
    if (auto* entry = reinterpret_cast<ModuleEntry> (library.getFunction ("ModuleEntry")))
        entered = entry (library.getNativeHandle());
#endif
    // The factory is fetched only after a successful entry.
    if (!entered)
        return;

    using GetFactory = Steinberg::IPluginFactory*(PLUGIN_API*)();
    if (auto* getFactory = reinterpret_cast<GetFactory> (library.getFunction ("GetPluginFactory")))
        pluginFactory = getFactory();
}

RawModule::~RawModule()
{
    // The factory reference is dropped before the module's exit function runs.
    if (pluginFactory != nullptr)
        pluginFactory->release();

    if (entered)
    {
#if JUCE_WINDOWS
        if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ExitDll")))
            exit();
#else
        if (auto* exit = reinterpret_cast<bool (*)()> (library.getFunction ("ModuleExit")))
            exit();
#endif
    }
}

void* RawModule::findExport (const char* name)
{
    return library.getFunction (name);
}

Steinberg::PFactoryInfo RawModule::factoryInfo() const
{
    Steinberg::PFactoryInfo info;
    // With no factory, the info stays default-constructed.
    if (pluginFactory != nullptr)
        pluginFactory->getFactoryInfo (&info);
    return info;
}

std::vector<ClassInfo> RawModule::classes() const
{
    std::vector<ClassInfo> result;
    if (pluginFactory == nullptr)
        return result;

    ComPtr<Steinberg::IPluginFactory> factoryReference (pluginFactory);
    // The added reference is the one factoryReference owns, so pluginFactory keeps its own
    // reference for the destructor to release.
    factoryReference->addRef();
    const auto factory2 = factoryReference.query<Steinberg::IPluginFactory2> (Steinberg::IPluginFactory2_iid);
    const auto factory3 = factoryReference.query<Steinberg::IPluginFactory3> (Steinberg::IPluginFactory3_iid);
    // Without IPluginFactory2 no classes are listed at all; IPluginFactory3 is optional and only
    // fills the Unicode fields.
    if (!factory2)
        return result;

    for (Steinberg::int32 index = 0; index < pluginFactory->countClasses(); ++index)
    {
        Steinberg::PClassInfo2 info;
        // A class whose info cannot be read is skipped, so positions in the result can differ from
        // factory indexes.
        if (factory2->getClassInfo2 (index, &info) != Steinberg::kResultOk)
            continue;

        ClassInfo entry;
        std::copy (std::begin (info.cid), std::end (info.cid), entry.classId.begin());
        entry.cardinality = info.cardinality;
        entry.category = fixedText (info.category, sizeof (info.category));
        entry.name = fixedText (info.name, sizeof (info.name));
        entry.vendor = fixedText (info.vendor, sizeof (info.vendor));
        entry.version = fixedText (info.version, sizeof (info.version));
        entry.sdkVersion = fixedText (info.sdkVersion, sizeof (info.sdkVersion));
        entry.subCategories = fixedText (info.subCategories, sizeof (info.subCategories));
        entry.classFlags = info.classFlags;

        Steinberg::PClassInfoW unicode;
        if (factory3 && factory3->getClassInfoUnicode (index, &unicode) == Steinberg::kResultOk)
        {
            entry.unicodeName = unicodeText (unicode.name);
            entry.unicodeVendor = unicodeText (unicode.vendor);
            entry.unicodeSdkVersion = unicodeText (unicode.sdkVersion);
        }
        result.push_back (std::move (entry));
    }
    return result;
}
} // namespace velquor::testhost
