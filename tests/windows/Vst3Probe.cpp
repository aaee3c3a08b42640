// A small VST3 host for Windows that loads the built module the way a DAW does and checks what the
// host sees: entry points, factory, classes, parameters, processing, latency, state and editor.
// Run under Wine by scripts/test-windows-wine.sh; prints one line per check and a closing count.

#define INIT_CLASS_IID
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#undef INIT_CLASS_IID

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ProbeExpectations.h"

using namespace Steinberg;

namespace
{
//==============================================================================
// Check bookkeeping: every check prints one line; the closing line counts them.
struct Results
{
    // These counters are read by wmain for the closing count and the exit code.
    int passed = 0;
    int failed = 0;

    // Returns the condition, so callers can skip the steps that depend on a failed check.
    bool check (bool condition, const std::string& what, const std::string& detail = {})
    {
        if (condition)
        {
            ++passed;
            std::printf ("PASS: %s\n", what.c_str());
        }
        else
        {
            ++failed;
            std::printf ("FAIL: %s%s%s\n", what.c_str(), detail.empty() ? "" : " -- ", detail.c_str());
        }
        // Flushing after every line keeps the lines already printed if the module under test
        // crashes the process.
        std::fflush (stdout);
        return condition;
    }
};

// One global tally shared by every check in the probe.
Results results;

// Each 16-bit TChar is widened to wchar_t, which is 16 bits on Windows, and the result is then
// converted to UTF-8.
std::string toUtf8 (const Vst::TChar* text)
{
    std::wstring wide;
    for (; *text != 0; ++text)
        wide.push_back (static_cast<wchar_t> (*text));
    // With a length of -1 the first call measures the text including its terminator, or returns 0
    // if the conversion fails.
    const auto size = WideCharToMultiByte (CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // std::max keeps the buffer at least one byte long even when size is 0.
    std::string utf8 (static_cast<size_t> (std::max (size, 1)), '\0');
    WideCharToMultiByte (CP_UTF8, 0, wide.c_str(), -1, utf8.data(), size, nullptr, nullptr);
    // Trims to the first NUL, which drops the terminator written by the conversion.
    utf8.resize (std::strlen (utf8.c_str()));
    return utf8;
}

std::string quoted (const std::string& text)
{
    return "\"" + text + "\"";
}

std::string describe (const std::string& name, const std::string& actual, const std::string& expected)
{
    return name + " is " + quoted (actual) + ", expected " + quoted (expected);
}

//==============================================================================
// Minimal host-side COM objects. They live on the stack of the probe, so reference counts only
// answer the module's calls.
template <typename Interface> struct HostObject : public Interface
{
    // Only FUnknown and the one wrapped interface are answered; any other iid gets nullptr and
    // kNoInterface.
    tresult PLUGIN_API queryInterface (const TUID iid, void** object) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Interface::iid))
        {
            *object = static_cast<Interface*> (this);
            return kResultOk;
        }
        *object = nullptr;
        return kNoInterface;
    }
    // Reference counting is a constant 1, because these objects live on the probe's stack and
    // release must never delete them.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

struct HostApplication : HostObject<Vst::IHostApplication>
{
    // Copies the ASCII text into the String128 one character at a time and terminates it.
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char* text = "Velquor Windows probe";
        size_t i = 0;
        for (; text[i] != 0; ++i)
            name[i] = static_cast<Vst::TChar> (text[i]);
        name[i] = 0;
        return kResultOk;
    }
    // The probe cannot create host objects, so any request gets nullptr and kNotImplemented.
    tresult PLUGIN_API createInstance (TUID, TUID, void** object) override
    {
        *object = nullptr;
        return kNotImplemented;
    }
};

struct ComponentHandler : HostObject<Vst::IComponentHandler>
{
    // Flags from every restartComponent call are ORed in and never cleared, so a latency flag
    // raised at any point stays visible.
    int32 restartFlags = 0;

    // Edits from the editor are accepted and otherwise ignored.
    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        restartFlags |= flags;
        return kResultOk;
    }
};

struct MemoryStream : HostObject<IBStream>
{
    std::vector<char> data;
    int64 position = 0;

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override
    {
        // The available byte count is clamped to 0 when position is at or past the end; for
        // example, 10 bytes at position 8 with 4 requested reads 2.
        const auto available = std::max<int64> (0, static_cast<int64> (data.size()) - position);
        const auto count = static_cast<int32> (std::min<int64> (numBytes, available));
        std::memcpy (buffer, data.data() + position, static_cast<size_t> (count));
        position += count;
        if (numBytesRead != nullptr)
            *numBytesRead = count;
        // A short read still returns kResultOk; the caller learns the real count through
        // numBytesRead.
        return kResultOk;
    }
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Writing past the end grows the vector, and resize zero-fills any gap before position.
        const auto end = static_cast<size_t> (position + numBytes);
        if (data.size() < end)
            data.resize (end);
        std::memcpy (data.data() + position, buffer, static_cast<size_t> (numBytes));
        position += numBytes;
        if (numBytesWritten != nullptr)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override
    {
        // Any mode other than set or current is treated as relative to the end.
        const auto base = mode == kIBSeekSet   ? 0
                          : mode == kIBSeekCur ? position
                                               : static_cast<int64> (data.size());
        // The new position is clamped to 0..size, so seeking past the end stops at the end.
        position = std::clamp<int64> (base + pos, 0, static_cast<int64> (data.size()));
        if (result != nullptr)
            *result = position;
        return kResultOk;
    }
    tresult PLUGIN_API tell (int64* pos) override
    {
        *pos = position;
        return kResultOk;
    }
};

// One value per parameter at the start of the block, as a host sends a simple automation step.
struct ParamValueQueue : HostObject<Vst::IParamValueQueue>
{
    Vst::ParamID id = 0;
    Vst::ParamValue value = 0;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    // Every queue holds exactly one point.
    int32 PLUGIN_API getPointCount() override { return 1; }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& pointValue) override
    {
        // The single point sits at sample offset 0, so the value applies to the whole block.
        if (index != 0)
            return kResultFalse;
        sampleOffset = 0;
        pointValue = value;
        return kResultOk;
    }
    // The host side is read-only, so the module cannot add points.
    tresult PLUGIN_API addPoint (int32, Vst::ParamValue, int32&) override { return kResultFalse; }
};

struct ParameterChanges : HostObject<Vst::IParameterChanges>
{
    // Queues are held by value, and getParameterData hands out pointers into this vector; all
    // queues are pushed before the block is processed, so those pointers stay valid during
    // process.
    std::vector<ParamValueQueue> queues;

    int32 PLUGIN_API getParameterCount() override { return static_cast<int32> (queues.size()); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        // An index outside the range gives nullptr.
        return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t> (index)] : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID&, int32&) override
    {
        // Refused, so the module cannot report output parameter changes through this object.
        return nullptr;
    }
};

// A successful queryInterface adds a reference under VST3's COM rules, so every non-null result
// must be released by the caller, as checkFactory and ~Instance do.
template <typename Interface> Interface* queryFrom (FUnknown* object)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (Interface::iid, &result) != kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

void pumpMessages (DWORD milliseconds, const std::function<bool()>& done = {})
{
    // Times are in milliseconds from GetTickCount.
    const auto end = GetTickCount() + milliseconds;
    while (GetTickCount() < end)
    {
        MSG message;
        // The whole message queue is drained before done is asked, so handlers that run on the
        // message thread get to run first.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }
        // An empty done function makes the pump wait for the full time.
        if (done && done())
            return;
        Sleep (10);
    }
}

//==============================================================================
// Class identifiers: JUCE's scheme of four words, with the codes' first character most significant.
uint32 fourCharCode (const char* code)
{
    // The first character goes into the top byte, so "Abcd" becomes 0x41626364.
    return (static_cast<uint32> (static_cast<unsigned char> (code[0])) << 24) |
           (static_cast<uint32> (static_cast<unsigned char> (code[1])) << 16) |
           (static_cast<uint32> (static_cast<unsigned char> (code[2])) << 8) |
           static_cast<uint32> (static_cast<unsigned char> (code[3]));
}

struct ExpectedClass
{
    // This string is matched against PClassInfo2::category and is used as the key into byCategory.
    const char* category;
    // The second of the four words in the class identifier.
    uint32 kindWord;
    const char* subCategories; // null: not part of the class's contract
};

constexpr uint32 juceClassPrefix = 0xABCDEF01;
// Order matters: entry 0 is the class whose identifier is passed back as componentClass.
const ExpectedClass expectedClasses[] = {
    {"Audio Module Class", 0x9182FAEB, "Fx"},
    {"Component Controller Class", 0x1234ABCD, "Fx"},
    {"Plugin Compatibility Class", 0xC0DEF00D, nullptr},
};

// Prints each of the four 32-bit words as eight upper-case hex digits, so a failure message shows
// which word differs.
std::string formatWords (const FUID& id)
{
    char text[64];
    std::snprintf (text, sizeof (text), "%08lX %08lX %08lX %08lX", static_cast<unsigned long> (id.getLong1()),
                   static_cast<unsigned long> (id.getLong2()), static_cast<unsigned long> (id.getLong3()),
                   static_cast<unsigned long> (id.getLong4()));
    return text;
}

void checkFactory (IPluginFactory& factory, TUID componentClass)
{
    // Zero-initialised, so a failed call leaves empty strings for the comparisons that follow.
    PFactoryInfo info{};
    results.check (factory.getFactoryInfo (&info) == kResultOk, "factory answers getFactoryInfo");
    results.check (std::string (info.vendor) == probe::companyName, "factory vendor",
                   describe ("vendor", info.vendor, probe::companyName));
    results.check (std::string (info.url) == probe::webAddress, "factory web address",
                   describe ("url", info.url, probe::webAddress));
    results.check (std::string (info.email).empty(), "factory e-mail is empty", quoted (info.email));
    // The flags must be exactly kUnicode, with no other bits set.
    results.check (info.flags == PFactoryInfo::kUnicode, "factory flags are 16 (Unicode)",
                   "flags are " + std::to_string (info.flags));

    const auto classCount = factory.countClasses();
    results.check (classCount == probe::expectedClassCount, "factory lists the expected number of classes",
                   std::to_string (classCount) + " classes, expected " +
                       std::to_string (probe::expectedClassCount));

    auto* factory2 = queryFrom<IPluginFactory2> (&factory);
    if (!results.check (factory2 != nullptr, "factory offers IPluginFactory2"))
        return;

    // Classes are keyed by category; if two classes share a category, the later one wins.
    std::map<std::string, PClassInfo2> byCategory;
    for (int32 i = 0; i < classCount; ++i)
    {
        PClassInfo2 classInfo{};
        // A class whose info cannot be read is skipped, and its absence is reported by the "is
        // listed" check.
        if (factory2->getClassInfo2 (i, &classInfo) == kResultOk)
            byCategory[classInfo.category] = classInfo;
    }
    // Releases the reference that queryFrom added.
    factory2->release();

    const auto manufacturer = fourCharCode (probe::manufacturerCode);
    const auto plugin = fourCharCode (probe::pluginCode);
    // The i < 3 bound keeps the loop inside the three-entry table even if expectedClassCount is
    // larger.
    for (int i = 0; i < probe::expectedClassCount && i < 3; ++i)
    {
        const auto& expected = expectedClasses[i];
        const auto found = byCategory.find (expected.category);
        const std::string label = std::string ("class \"") + expected.category + "\"";
        if (!results.check (found != byCategory.end(), label + " is listed"))
            continue;

        const auto& classInfo = found->second;
        // The expected identifier is built from four words: the prefix, the class's kind word, the
        // manufacturer code and the plugin code.
        const FUID expectedId (juceClassPrefix, expected.kindWord, manufacturer, plugin);
        const FUID actualId = FUID::fromTUID (classInfo.cid);
        results.check (actualId == expectedId, label + " identifier",
                       formatWords (actualId) + ", expected " + formatWords (expectedId));
        results.check (std::string (classInfo.name) == probe::productName, label + " name",
                       describe ("name", classInfo.name, probe::productName));
        // A null sub-category means the check is skipped for that class.
        if (expected.subCategories != nullptr)
            results.check (std::string (classInfo.subCategories) == expected.subCategories,
                           label + " sub-category",
                           describe ("subCategories", classInfo.subCategories, expected.subCategories));
        results.check (std::string (classInfo.vendor) == probe::companyName, label + " vendor",
                       describe ("vendor", classInfo.vendor, probe::companyName));
        results.check (std::string (classInfo.version) == probe::classVersion, label + " version",
                       describe ("version", classInfo.version, probe::classVersion));
        results.check (std::string (classInfo.sdkVersion) == probe::sdkVersion, label + " SDK version",
                       describe ("sdkVersion", classInfo.sdkVersion, probe::sdkVersion));

        // Only the audio module's cid is copied out; if that class is missing, the caller's
        // componentClass stays zeroed.
        if (expected.kindWord == expectedClasses[0].kindWord)
            std::memcpy (componentClass, classInfo.cid, sizeof (TUID));
    }
}

//==============================================================================
// One instance of the effect as a host holds it: component and controller, connected.
struct Instance
{
    HostApplication hostApplication;
    ComponentHandler componentHandler;
    // These four pointers each hold one reference, and the destructor gives it back.
    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    // Parameter titles map to ids here, so later code can address parameters by name.
    std::map<std::string, Vst::ParamID> parameterIds;

    // If initialize fails the new object is released, so a half-made instance does not leak.
    template <typename Interface> Interface* createInitialised (IPluginFactory& factory, const TUID classId)
    {
        void* object = nullptr;
        // A call that succeeds but returns a null object is still treated as a failure.
        if (factory.createInstance (classId, Interface::iid, &object) != kResultOk || object == nullptr)
            return nullptr;
        auto* created = static_cast<Interface*> (object);
        if (created->initialize (&hostApplication) != kResultOk)
        {
            created->release();
            return nullptr;
        }
        return created;
    }

    bool create (IPluginFactory& factory, const TUID componentClass)
    {
        // The component is created first, because its getControllerClassId names the controller
        // class to create next.
        component = createInitialised<Vst::IComponent> (factory, componentClass);
        TUID controllerClass{};
        if (component == nullptr || component->getControllerClassId (controllerClass) != kResultOk)
            return false;
        controller = createInitialised<Vst::IEditController> (factory, controllerClass);
        if (controller == nullptr)
            return false;
        // The handler is set before the connection is made, so restart requests are recorded from
        // the start.
        controller->setComponentHandler (&componentHandler);

        // The controller learns of the processor's parameters only through this connection.
        componentPoint = queryFrom<Vst::IConnectionPoint> (component);
        controllerPoint = queryFrom<Vst::IConnectionPoint> (controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return false;
        // The points are connected in both directions so that messages can flow either way.
        componentPoint->connect (controllerPoint);
        controllerPoint->connect (componentPoint);

        // A duplicate title would overwrite the earlier id.
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info{};
            if (controller->getParameterInfo (i, info) == kResultOk)
                parameterIds[toUtf8 (info.title)] = info.id;
        }
        return true;
    }

    // Teardown reverses creation: disconnect, release the points, then terminate and release the
    // controller and then the component. Only non-null pointers are touched, so an Instance whose
    // create failed partway is still torn down.
    ~Instance()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        for (auto* point : {componentPoint, controllerPoint})
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            // The handler is cleared before terminate, so the controller holds no pointer to a
            // member of this Instance.
            controller->setComponentHandler (nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }
};

// info is zeroed for each index, so an entry whose info cannot be read shows up as an empty title.
std::vector<std::string> parameterTitles (Vst::IEditController& controller)
{
    std::vector<std::string> titles;
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info{};
        controller.getParameterInfo (i, info);
        titles.push_back (toUtf8 (info.title));
    }
    return titles;
}

std::string joined (const std::vector<std::string>& texts)
{
    std::string result;
    for (const auto& text : texts)
        result += (result.empty() ? "" : ", ") + quoted (text);
    return result;
}

//==============================================================================
// Processing: stereo noise in blocks at the host's tempo, as a playing transport delivers them.
constexpr double sampleRate = 48000.0;
// At this tempo and 48 kHz a quarter note is 48000 × 60 / 120 = 24000 frames.
constexpr double tempo = 120.0;
// 282 blocks of 512 frames is 144,384 frames, about 3.008 s; 6144 is exactly 12 of these blocks.
constexpr int32 blockSize = 512;
// One quarter note at 120 bpm and 48 kHz.
constexpr uint32 expectedLatency = 24000;
// With the default crossfade the first grid line is passed 12.66 frames before the first sixteenth
// note (frame 6000), so the selected tap starts to fade in with the first block at or after it
// (frame 6144) and is fully open 51 frames later.
constexpr size_t firstFullGainFrame = 6144 + 51;
// Three seconds of audio: two of them reach back past the quarter-note delay into the noise.
constexpr int32 blocksToCompare = 282;

struct Transport
{
    Vst::ProcessContext context{};
    // These vectors grow by one block per call. Buffer pointers are taken afresh inside each
    // processBlock call, so reallocation between blocks does no harm.
    std::vector<float> left, right, outLeft, outRight; // the whole run, frame by frame
    // Project time in frames at the start of the next block.
    int64 samplePosition = 0;
    // A fixed seed makes the noise, and so every expected output, the same on every run.
    uint32_t noiseState = 0x12345678u;

    /** Uniform noise in [-1, 1) from a 32-bit linear congruential generator. */
    float nextNoise()
    {
        // Unsigned arithmetic wraps modulo 2^32.
        noiseState = noiseState * 1664525u + 1013904223u;
        // The top 24 bits give 0..16777215, and dividing by 8388608 gives 0..just under 2; for
        // example, 8388608 maps to 0.0.
        return static_cast<float> (noiseState >> 8) / 8388608.0f - 1.0f;
    }

    bool processBlock (Vst::IAudioProcessor& processor, ParameterChanges* changes = nullptr)
    {
        // Where this block starts within the whole-run vectors.
        const auto start = left.size();
        for (int32 i = 0; i < blockSize; ++i)
        {
            left.push_back (nextNoise());
            right.push_back (nextNoise());
        }
        outLeft.resize (left.size());
        outRight.resize (right.size());

        // The context is reset each block, so no field from an earlier block carries over.
        context = {};
        // These flags mark which fields are valid; without kProjectTimeMusicValid,
        // projectTimeMusic would not count as a position.
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                        Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kProjectTimeMusicValid;
        context.sampleRate = sampleRate;
        context.projectTimeSamples = samplePosition;
        // The position in quarter notes: frame 24000 gives 24000 × 120 / 2,880,000 = 1.0.
        context.projectTimeMusic = static_cast<double> (samplePosition) * tempo / (60.0 * sampleRate);
        context.tempo = tempo;
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;

        // Pointers are taken after this block's push_back calls, so they point into the current
        // storage.
        float* inputs[] = {left.data() + start, right.data() + start};
        float* outputs[] = {outLeft.data() + start, outRight.data() + start};
        Vst::AudioBusBuffers inputBus{};
        inputBus.numChannels = 2;
        inputBus.channelBuffers32 = inputs;
        Vst::AudioBusBuffers outputBus{};
        outputBus.numChannels = 2;
        outputBus.channelBuffers32 = outputs;

        Vst::ProcessData data{};
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numInputs = 1;
        data.numOutputs = 1;
        data.inputs = &inputBus;
        data.outputs = &outputBus;
        // nullptr means no automation in this block.
        data.inputParameterChanges = changes;
        data.processContext = &context;

        // The position advances before process is called; the context has already captured the old
        // value.
        samplePosition += blockSize;
        return processor.process (data) == kResultOk;
    }

    /** Empty when every output sample is finite, else where the first one that is not was. */
    std::string firstNonFiniteOutput() const
    {
        for (size_t frame = 0; frame < outLeft.size(); ++frame)
            if (!std::isfinite (outLeft[frame]) || !std::isfinite (outRight[frame]))
                return "frame " + std::to_string (frame) + " is not finite";
        return {};
    }

    /** Empty when, from the end of the first fade-in on, each channel's output is its own input
        delayed by exactly one quarter note; else the first frame that differs. */
    std::string firstDifferenceFromTheDelayedInput() const
    {
        // Frames before the latency have no delayed input, so they must be exactly 0.
        const auto delayed = [] (const std::vector<float>& input, size_t frame)
        { return frame < expectedLatency ? 0.0f : input[frame - expectedLatency]; };
        // The check starts at firstFullGainFrame because the frames before it include the fade-in.
        for (size_t frame = firstFullGainFrame; frame < outLeft.size(); ++frame)
            if (outLeft[frame] != delayed (left, frame) || outRight[frame] != delayed (right, frame))
                return "frame " + std::to_string (frame) + ": output " + std::to_string (outLeft[frame]) + ", " +
                       std::to_string (outRight[frame]) + ", input " + std::to_string (expectedLatency) +
                       " frames before " + std::to_string (delayed (left, frame)) + ", " +
                       std::to_string (delayed (right, frame));
        return {};
    }
};

bool startProcessing (Vst::IComponent& component, Vst::IAudioProcessor& processor)
{
    Vst::SpeakerArrangement stereo = Vst::SpeakerArr::kStereo;
    Vst::SpeakerArrangement inputs[] = {stereo};
    Vst::SpeakerArrangement outputs[] = {stereo};
    // The steps follow the host sequence: bus arrangement, processing setup, bus activation,
    // setActive, then setProcessing. Any failure before the last step stops the run.
    if (processor.setBusArrangements (inputs, 1, outputs, 1) != kResultTrue)
        return false;

    Vst::ProcessSetup setup{};
    setup.processMode = Vst::kRealtime;
    setup.symbolicSampleSize = Vst::kSample32;
    setup.maxSamplesPerBlock = blockSize;
    setup.sampleRate = sampleRate;
    if (processor.setupProcessing (setup) != kResultOk)
        return false;
    if (component.activateBus (Vst::kAudio, Vst::kInput, 0, true) != kResultOk ||
        component.activateBus (Vst::kAudio, Vst::kOutput, 0, true) != kResultOk)
        return false;
    if (component.setActive (true) != kResultOk)
        return false;
    // The result of setProcessing is not checked.
    processor.setProcessing (true);
    return true;
}

void stopProcessing (Vst::IComponent& component, Vst::IAudioProcessor& processor)
{
    // Reverses the end of startProcessing: processing is stopped before deactivation.
    processor.setProcessing (false);
    component.setActive (false);
}

//==============================================================================
// The values a saved project holds: set by automation, read back through a fresh instance.
struct StateValue
{
    const char* title;
    Vst::ParamValue value;
};

// These three values are sent as automation in one extra block and must come back after a save and
// restore; 1.0 and 0.5 differ from anything left over from processing.
const StateValue savedValues[] = {
    {"Time offset", 1.0},
    {"Crossfade", 0.5},
    {"Bypass", 1.0},
};

void checkProcessingAndState (IPluginFactory& factory, const TUID componentClass)
{
    Instance instance;
    if (!results.check (instance.create (factory, componentClass),
                        "component and controller are created and connected"))
        return;

    // Vector equality compares by position, so the order of the parameters is part of the check.
    const std::vector<std::string> expectedTitles = {"Time offset", "Crossfade", "Bypass"};
    const auto titles = parameterTitles (*instance.controller);
    results.check (titles == expectedTitles, "parameters are \"Time offset\", \"Crossfade\", \"Bypass\"",
                   "found " + joined (titles));

    // This extra reference is released after processing, whether or not processing started.
    auto* processor = queryFrom<Vst::IAudioProcessor> (instance.component);
    if (!results.check (processor != nullptr, "component offers IAudioProcessor"))
        return;

    Transport transport;
    const bool started = results.check (startProcessing (*instance.component, *processor),
                                        "stereo processing at 48000 Hz is accepted");
    if (started)
    {
        bool processed = true;
        // The loop stops at the first block whose process call fails.
        for (int32 block = 0; block < blocksToCompare && processed; ++block)
            processed = transport.processBlock (*processor);
        results.check (processed, "three seconds of stereo noise at 120 bpm process");
        const auto nonFinite = transport.firstNonFiniteOutput();
        results.check (nonFinite.empty(), "every output sample is finite", nonFinite);
        const auto difference = transport.firstDifferenceFromTheDelayedInput();
        results.check (difference.empty(),
                       "\"now\" is the input delayed by exactly 24000 frames, sample for sample, "
                       "after the first fade-in",
                       difference);

        // The latency change is announced to the host from the message thread.
        pumpMessages (2000,
                      [&] { return (instance.componentHandler.restartFlags & Vst::kLatencyChanged) != 0; });
        // restartFlags holds every flag raised so far, so a latency flag raised before the pump
        // started also counts.
        results.check ((instance.componentHandler.restartFlags & Vst::kLatencyChanged) != 0,
                       "host is told that the latency changed");
        // Latency is read only after the message pump, once the change has been announced.
        const auto latency = processor->getLatencySamples();
        results.check (latency == expectedLatency, "latency is 24000 samples (a quarter note at 120 bpm)",
                       "latency is " + std::to_string (latency));

        ParameterChanges changes;
        for (const auto& saved : savedValues)
        {
            ParamValueQueue queue;
            // map::operator[] inserts 0 for a title that is not present, so a missing parameter is
            // sent with id 0.
            queue.id = instance.parameterIds[saved.title];
            queue.value = saved.value;
            changes.queues.push_back (queue);
        }
        // The result is ignored; this block only applies the values before stopProcessing and
        // getState.
        transport.processBlock (*processor, &changes);
        stopProcessing (*instance.component, *processor);
    }
    processor->release();
    // With no processing there are no automated values to save, so the state checks are skipped.
    if (!started)
        return;

    MemoryStream saved;
    results.check (instance.component->getState (&saved) == kResultOk && !saved.data.empty(),
                   "component saves its state");

    Instance restored;
    if (!results.check (restored.create (factory, componentClass), "a second instance is created"))
        return;
    // Rewinds the stream, because getState left the position at the end.
    saved.position = 0;
    results.check (restored.component->setState (&saved) == kResultOk,
                   "second instance reads the saved state");
    // Rewinds again, because setState read the stream to its end.
    saved.position = 0;
    // The controller is given the component's state as a host does on project load, and values are
    // then read back through the controller.
    restored.controller->setComponentState (&saved);
    for (const auto& expected : savedValues)
    {
        const auto value = restored.controller->getParamNormalized (restored.parameterIds[expected.title]);
        // The 1e-4 tolerance allows for rounding of normalised values through the saved form.
        results.check (std::abs (value - expected.value) < 1.0e-4,
                       std::string ("state restores \"") + expected.title + "\"",
                       "value is " + std::to_string (value) + ", expected " +
                           std::to_string (expected.value));
    }
}

//==============================================================================
// Editor: a plain Win32 window hosts the plug-in view, as a DAW's plug-in window does.
bool writePng (const char* path, int width, int height, const std::vector<uint8_t>& bgra)
{
    std::vector<uint8_t> raw;
    // Each row is one filter byte plus 3 bytes per pixel; 270 pixels wide gives 811 bytes per row.
    raw.reserve (static_cast<size_t> ((width * 3 + 1) * height));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back (0); // no filter
        for (int x = 0; x < width; ++x)
        {
            // The input is BGRA at 4 bytes per pixel; alpha is dropped and the order is swapped to
            // RGB.
            const auto* pixel = &bgra[static_cast<size_t> ((y * width + x) * 4)];
            raw.insert (raw.end(), {pixel[2], pixel[1], pixel[0]});
        }
    }
    // compressBound gives the worst-case size; compress2 at level 9 then sets compressedSize to
    // the real length.
    auto compressedSize = compressBound (static_cast<uLong> (raw.size()));
    std::vector<uint8_t> compressed (compressedSize);
    if (compress2 (compressed.data(), &compressedSize, raw.data(), static_cast<uLong> (raw.size()), 9) !=
        Z_OK)
        return false;
    compressed.resize (compressedSize);

    auto* file = std::fopen (path, "wb");
    if (file == nullptr)
        return false;
    // Each chunk is written as its big-endian length, then its type and body, then a CRC over type
    // and body.
    const auto writeChunk = [file] (const char* type, const std::vector<uint8_t>& body)
    {
        const auto bigEndian = [] (uint32_t value)
        {
            return std::vector<uint8_t>{static_cast<uint8_t> (value >> 24),
                                        static_cast<uint8_t> (value >> 16), static_cast<uint8_t> (value >> 8),
                                        static_cast<uint8_t> (value)};
        };
        std::vector<uint8_t> typed (type, type + 4);
        typed.insert (typed.end(), body.begin(), body.end());
        const auto length = bigEndian (static_cast<uint32_t> (body.size()));
        // crc32 starts from 0 and covers the four type bytes followed by the body.
        const auto crc =
            bigEndian (static_cast<uint32_t> (crc32 (0, typed.data(), static_cast<uInt> (typed.size()))));
        std::fwrite (length.data(), 1, 4, file);
        std::fwrite (typed.data(), 1, typed.size(), file);
        std::fwrite (crc.data(), 1, 4, file);
    };
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::fwrite (signature, 1, sizeof (signature), file);
    // Width and height are big-endian, then come bit depth 8, colour type 2 (truecolour), and
    // compression, filter and interlace all 0.
    std::vector<uint8_t> header = {static_cast<uint8_t> (width >> 24),
                                   static_cast<uint8_t> (width >> 16),
                                   static_cast<uint8_t> (width >> 8),
                                   static_cast<uint8_t> (width),
                                   static_cast<uint8_t> (height >> 24),
                                   static_cast<uint8_t> (height >> 16),
                                   static_cast<uint8_t> (height >> 8),
                                   static_cast<uint8_t> (height),
                                   8,
                                   2,
                                   0,
                                   0,
                                   0}; // 8-bit RGB
    writeChunk ("IHDR", header);
    writeChunk ("IDAT", compressed);
    writeChunk ("IEND", {});
    // The result depends only on fclose.
    return std::fclose (file) == 0;
}

bool saveWindowImage (HWND window, int width, int height, const char* path)
{
    auto* windowDC = GetDC (window);
    auto* memoryDC = CreateCompatibleDC (windowDC);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down rows
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // bits points into memory owned by the bitmap, so the pixels are copied out before
    // DeleteObject frees it.
    auto* bitmap = CreateDIBSection (memoryDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memoryDC, bitmap);
    const bool copied = BitBlt (memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY) != FALSE;
    std::vector<uint8_t> pixels (static_cast<const uint8_t*> (bits),
                                 static_cast<const uint8_t*> (bits) +
                                     static_cast<size_t> (width * height * 4));
    // The previous object is restored first, because GDI does not delete a bitmap while it is
    // selected into a DC.
    SelectObject (memoryDC, previous);
    DeleteObject (bitmap);
    DeleteDC (memoryDC);
    ReleaseDC (window, windowDC);
    // The capture succeeds only if both the BitBlt and the PNG write succeed.
    return copied && writePng (path, width, height, pixels);
}

void checkEditor (IPluginFactory& factory, const TUID componentClass, const char* screenshotPath)
{
    Instance instance;
    if (!results.check (instance.create (factory, componentClass), "instance for the editor is created"))
        return;

    // The view's reference is released after removed(); if creation fails the check fails and the
    // function returns.
    auto* view = instance.controller->createView (Vst::ViewType::kEditor);
    if (!results.check (view != nullptr, "controller creates the editor view"))
        return;
    results.check (view->isPlatformTypeSupported (kPlatformTypeHWND) == kResultTrue,
                   "editor supports HWND windows");

    ViewRect size{};
    view->getSize (&size);
    const auto width = size.getWidth(), height = size.getHeight();
    // The size must match probe::editorWidth and probe::editorHeight exactly.
    results.check (width == probe::editorWidth && height == probe::editorHeight, "editor size is 270 x 255",
                   "size is " + std::to_string (width) + " x " + std::to_string (height));

    WNDCLASSW windowClass{};
    // DefWindowProcW handles every message, so the host window only hosts the editor.
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW (nullptr);
    windowClass.lpszClassName = L"VelquorProbeWindow";
    windowClass.hbrBackground = static_cast<HBRUSH> (GetStockObject (BLACK_BRUSH));
    RegisterClassW (&windowClass);
    RECT frame{0, 0, width, height};
    // Grows the rectangle so that the client area, not the whole window, matches the editor size.
    AdjustWindowRect (&frame, WS_OVERLAPPEDWINDOW, FALSE);
    auto* window = CreateWindowW (windowClass.lpszClassName, L"Velquor Kestran", WS_OVERLAPPEDWINDOW, 0, 0,
                                  frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    ShowWindow (window, SW_SHOWNORMAL);
    UpdateWindow (window);

    results.check (view->attached (window, kPlatformTypeHWND) == kResultOk,
                   "editor attaches to the host window");
    // The editor gets 1.5 s of message handling to create and paint its child window.
    pumpMessages (1500);

    // The editor draws into a child window of the host's window.
    auto* child = GetWindow (window, GW_CHILD);
    RECT childRect{};
    if (child != nullptr)
        GetClientRect (child, &childRect);
    // GetClientRect gives left and top of 0, so right and bottom are the width and height.
    results.check (child != nullptr && childRect.right == width && childRect.bottom == height,
                   "editor window inside the host window is 270 x 255",
                   child == nullptr
                       ? "no child window"
                       : std::to_string (childRect.right) + " x " + std::to_string (childRect.bottom));

    // JUCE flushes deferred repaints on the display's refresh signal, which Wine under Xvfb may not
    // give; a full redraw makes the picture show the knobs' current values.
    if (child != nullptr)
    {
        RedrawWindow (child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pumpMessages (200);
    }

    // The screenshot is taken only when a path was given.
    if (screenshotPath != nullptr)
        results.check (child != nullptr && saveWindowImage (child, width, height, screenshotPath),
                       std::string ("editor screenshot saved to ") + screenshotPath);

    results.check (view->removed() == kResultOk, "editor detaches from the host window");
    view->release();
    // The window is destroyed only after the view has been removed and released, so the editor
    // never outlives its parent.
    DestroyWindow (window);
    pumpMessages (200);
}

//==============================================================================
using EntryPoint = bool (*)();

int run (const wchar_t* modulePath, const char* screenshotPath, bool editorOnly)
{
    auto* module = LoadLibraryW (modulePath);
    if (!results.check (module != nullptr, "module loads",
                        "LoadLibrary error " + std::to_string (GetLastError())))
        return 1;

    // Casting through void* converts the FARPROC results to the entry-point types.
    auto initDll =
        reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "InitDll")));
    auto exitDll =
        reinterpret_cast<EntryPoint> (reinterpret_cast<void*> (GetProcAddress (module, "ExitDll")));
    auto getFactory = reinterpret_cast<GetFactoryProc> (
        reinterpret_cast<void*> (GetProcAddress (module, "GetPluginFactory")));
    results.check (initDll != nullptr && exitDll != nullptr && getFactory != nullptr,
                   "module exports InitDll, ExitDll and GetPluginFactory");
    if (initDll == nullptr || exitDll == nullptr || getFactory == nullptr)
        return 1;

    // InitDll's result is recorded, but the run goes on either way.
    results.check (initDll(), "InitDll succeeds");
    auto* factory = getFactory();
    if (results.check (factory != nullptr, "GetPluginFactory returns a factory"))
    {
        TUID componentClass{};
        // Editor-only runs build the audio module's identifier from the expected values instead of
        // reading it from the factory.
        if (editorOnly)
        {
            const FUID id (juceClassPrefix, expectedClasses[0].kindWord,
                           fourCharCode (probe::manufacturerCode), fourCharCode (probe::pluginCode));
            id.toTUID (componentClass);
        }
        else
        {
            // checkFactory fills componentClass; if the audio class is not listed, it stays zeroed
            // and creating instances from it fails.
            checkFactory (*factory, componentClass);
            checkProcessingAndState (*factory, componentClass);
        }
        checkEditor (*factory, componentClass, screenshotPath);
        factory->release();
    }
    // ExitDll is called after the factory is released, and FreeLibrary comes last.
    results.check (exitDll(), "ExitDll succeeds");
    FreeLibrary (module);
    // Returns 0 even when checks failed; wmain takes the exit code from the tally instead.
    return 0;
}
} // namespace

int wmain (int argc, wchar_t** argv)
{
    if (argc < 2)
    {
        std::printf ("usage: velquor-vst3-probe <module.vst3> [--editor-only] [--screenshot <file.png>]\n");
        return 2;
    }

    bool editorOnly = false;
    std::string screenshot;
    // Options start after the module path, and unknown arguments are ignored. A --screenshot with
    // no value after it is ignored. Each wide character of the path is narrowed to its low byte,
    // so only an ASCII path reaches fopen unchanged.
    for (int i = 2; i < argc; ++i)
    {
        const std::wstring argument = argv[i];
        if (argument == L"--editor-only")
            editorOnly = true;
        else if (argument == L"--screenshot" && i + 1 < argc)
            for (const wchar_t* c = argv[++i]; *c != 0; ++c)
                screenshot.push_back (static_cast<char> (*c));
    }

    // Prints the pointer width, so the output shows whether a 32-bit or 64-bit build ran.
    std::printf ("Probing %ls (%d-bit)\n", argv[1], static_cast<int> (sizeof (void*) * 8));
    run (argv[1], screenshot.empty() ? nullptr : screenshot.c_str(), editorOnly);
    std::printf ("%d passed, %d failed\n", results.passed, results.failed);
    // Any failed check gives exit code 1.
    return results.failed == 0 ? 0 : 1;
}
