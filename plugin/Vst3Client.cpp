// The module's VST3 shell: JUCE's VST3 client with the factory that hosts expect from this plug-in.
//
// JUCE's client source is compiled here, with its own entry point renamed, so that this file can
// register the factory's classes itself: the audio component, the edit controller (one that accepts
// the component state it is handed) and the plug-in compatibility class.

#define GetPluginFactory juceClientGetPluginFactory
#include <juce_audio_plugin_client/VST3/juce_VST3_Wrapper.cpp>
#undef GetPluginFactory

#if JucePlugin_Build_VST3

namespace Steinberg
{
/** Lets a host ask which other plug-in classes this one can stand in for. */
class IPluginCompatibility : public FUnknown
{
  public:
    /** Writes a JSON array describing the compatible classes into the stream. */
    virtual tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) = 0;

    static const FUID iid;
};

DECLARE_CLASS_IID (IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
DEF_CLASS_IID (IPluginCompatibility)
} // namespace Steinberg

namespace juce
{
/** JUCE's edit controller, except that taking over the component state counts as success. */
class VelquorEditController : public JuceVST3EditController
{
  public:
    using JuceVST3EditController::JuceVST3EditController;

    tresult PLUGIN_API setComponentState (IBStream* stream) override
    {
        JuceVST3EditController::setComponentState (stream);
        return kResultOk;
    }
};

/** Answers the compatibility query: the plug-in replaces no other class, so the list is empty. */
class VelquorPluginCompatibility : public IPluginCompatibility
{
  public:
    virtual ~VelquorPluginCompatibility() = default;

    JUCE_DECLARE_VST3_COM_REF_METHODS

    tresult PLUGIN_API queryInterface (const TUID targetIID, void** obj) override
    {
        const auto result =
            testForMultiple (*this, targetIID, UniqueBase<IPluginCompatibility>{}, UniqueBase<FUnknown>{});

        if (result.isOk())
            return result.extract (obj);

        *obj = nullptr;
        return kNotImplemented;
    }

    tresult PLUGIN_API getCompatibilityJSON (IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        const ScopedJuceInitialiser_GUI libraryInitialiser;

        // The effect is created and dropped unprepared: it declares no compatible classes.
        createPluginFilterOfType (AudioProcessor::wrapperType_VST3).reset();

        static constexpr char emptyList[] = "[]";
        return stream->write (const_cast<char*> (emptyList),
                              static_cast<Steinberg::int32> (sizeof (emptyList) - 1));
    }

    static const FUID iid;

  private:
    std::atomic<int> refCount{1};
};

DECLARE_CLASS_IID (VelquorPluginCompatibility, 0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode,
                   JucePlugin_PluginCode)
DEF_CLASS_IID (VelquorPluginCompatibility)

static FUnknown* createVelquorControllerInstance (Vst::IHostApplication* host)
{
    return static_cast<Vst::IEditController*> (new VelquorEditController (host));
}

static FUnknown* createCompatibilityInstance (Vst::IHostApplication*)
{
    return static_cast<IPluginCompatibility*> (new VelquorPluginCompatibility());
}

static constexpr const char* pluginCompatibilityClass = "Plugin Compatibility Class";
} // namespace juce

// The VST3 plug-in entry point.
extern "C" SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
{
    if (globalFactory == nullptr)
    {
        globalFactory = new JucePluginFactory();

        static const PClassInfo2 componentClass (
            JuceVST3Component::iid, PClassInfo::kManyInstances, kVstAudioEffectClass, JucePlugin_Name,
            JucePlugin_Vst3ComponentFlags, JucePlugin_Vst3Category, JucePlugin_Manufacturer,
            JucePlugin_VersionString, kVstVersionString);
        globalFactory->registerClass (componentClass, createComponentInstance);

        static const PClassInfo2 controllerClass (
            JuceVST3EditController::iid, PClassInfo::kManyInstances, kVstComponentControllerClass,
            JucePlugin_Name, JucePlugin_Vst3ComponentFlags, JucePlugin_Vst3Category, JucePlugin_Manufacturer,
            JucePlugin_VersionString, kVstVersionString);
        globalFactory->registerClass (controllerClass, createVelquorControllerInstance);

        static const PClassInfo2 compatibilityClass (
            VelquorPluginCompatibility::iid, PClassInfo::kManyInstances, pluginCompatibilityClass,
            JucePlugin_Name, 0, "", JucePlugin_Manufacturer, JucePlugin_VersionString, kVstVersionString);
        globalFactory->registerClass (compatibilityClass, createCompatibilityInstance);
    }
    else
    {
        globalFactory->addRef();
    }

    return dynamic_cast<IPluginFactory*> (globalFactory);
}

#endif
