// The module as a VST3 host sees it before any audio: entry points, factory, classes, controller.

#include "VelquorTestHost.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

namespace
{
using namespace velquor::testhost;
using namespace Steinberg;

// JUCE's class identifier scheme: a fixed first word, a word per class, then the two codes.
constexpr uint32 juceClassPrefix = 0xABCDEF01;
constexpr uint32 componentWord = 0x9182FAEB;
constexpr uint32 controllerWord = 0x1234ABCD;
constexpr uint32 compatibilityWord = 0xC0DEF00D;
// Packs four characters into one word with the first character in the highest byte; the plug-in
// code and the bypass parameter ID below use the same packing.
constexpr uint32 manufacturerCode = ('Z' << 24) | ('u' << 16) | ('M' << 8) | 'k';
constexpr uint32 pluginCode = ('N' << 24) | ('v' << 16) | ('4' << 8) | 'x';
// The controller must report exactly this ID for its bypass parameter, which both the parameter
// test and the state test below check.
constexpr uint32 bypassParameterId = ('b' << 24) | ('y' << 16) | ('p' << 8) | 's';

// Only the second word differs among the three IDs; makeClassId lays the four words out as a TUID,
// and the tests compare these byte for byte with what the factory reports.
const ClassId componentId = makeClassId (juceClassPrefix, componentWord, manufacturerCode, pluginCode);
const ClassId controllerId = makeClassId (juceClassPrefix, controllerWord, manufacturerCode, pluginCode);
const ClassId compatibilityId =
    makeClassId (juceClassPrefix, compatibilityWord, manufacturerCode, pluginCode);

// Reads the UTF-16 text up to its first zero and converts it through juce::String, so that it can
// be compared with plain narrow literals.
std::string toAscii (const Vst::String128 text)
{
    return juce::String (
               juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)))
        .toStdString();
}

// Each test builds its own RawModule, so the module is entered before the test body and exited
// after it.
class ModuleTest : public ::testing::Test
{
  protected:
    RawModule module;
};

TEST_F (ModuleTest, ExportsOnlyTheVst3EntryPoints)
{
    // ASSERT rather than EXPECT, because with no library loaded every lookup below would be null
    // and the rest of the test would mean nothing.
    ASSERT_TRUE (module.isLoaded());
    EXPECT_NE (module.findExport ("GetPluginFactory"), nullptr);
    EXPECT_NE (module.findExport ("ModuleEntry"), nullptr);
    EXPECT_NE (module.findExport ("ModuleExit"), nullptr);

    // JUCE's own entry and JUCE's internals stay inside the module.
    EXPECT_EQ (module.findExport ("juceClientGetPluginFactory"), nullptr);
    EXPECT_EQ (module.findExport ("createPluginFilter"), nullptr);
}

TEST_F (ModuleTest, FactoryInfoNamesTheVendor)
{
    ASSERT_TRUE (module.isLoaded());
    const auto info = module.factoryInfo();
    EXPECT_STREQ (info.vendor, "Velquor");
    EXPECT_STREQ (info.url, "https://www.velquor.example");
    EXPECT_STREQ (info.email, "");
    EXPECT_EQ (info.flags, 16); // Unicode class information
}

TEST_F (ModuleTest, FactoryHoldsComponentControllerAndCompatibilityClass)
{
    ASSERT_TRUE (module.isLoaded());
    const auto classes = module.classes();
    // ASSERT, because the loop below indexes expected with the factory's index and would read past
    // its three entries if more classes came back.
    ASSERT_EQ (classes.size(), 3u);

    struct Expected
    {
        ClassId classId;
        const char* category;
        const char* subCategories;
    };
    const Expected expected[] = {
        {componentId, "Audio Module Class", "Fx"},
        {controllerId, "Component Controller Class", "Fx"},
        {compatibilityId, "Plugin Compatibility Class", ""},
    };

    // The comparison is positional: factory index i must hold the i-th expected class, so a
    // reordered factory fails even when all three classes are present.
    for (std::size_t index = 0; index < classes.size(); ++index)
    {
        // Labels each failure with the class's category, so a mismatch says which of the three
        // classes it came from.
        SCOPED_TRACE (expected[index].category);
        const auto& info = classes[index];
        EXPECT_EQ (info.classId, expected[index].classId);
        EXPECT_EQ (info.category, expected[index].category);
        EXPECT_EQ (info.subCategories, expected[index].subCategories);
        EXPECT_EQ (info.name, "Velquor Kestran");
        EXPECT_EQ (info.vendor, "Velquor");
        EXPECT_EQ (info.version, "1.0.0");
        EXPECT_EQ (info.sdkVersion, "VST 3.7.12");
        EXPECT_EQ (info.classFlags, 0u);
        EXPECT_EQ (info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ (info.unicodeName, "Velquor Kestran");
        EXPECT_EQ (info.unicodeVendor, "Velquor");
        EXPECT_EQ (info.unicodeSdkVersion, "VST 3.7.12");
    }
}

TEST_F (ModuleTest, CompatibilityClassReportsAnEmptyList)
{
    ASSERT_TRUE (module.isLoaded());
    auto compatibility = module.create<IPluginCompatibility> (compatibilityId, pluginCompatibilityIid);
    ASSERT_TRUE (compatibility);

    // The stream starts empty with its cursor at zero, so afterwards its data is exactly what the
    // class wrote.
    ComPtr<MemoryStream> stream (new MemoryStream());
    EXPECT_EQ (compatibility->getCompatibilityJSON (stream.get()), kResultOk);
    EXPECT_EQ (stream->data().toString(), "[]");

    // Asked twice, the answer is the same: every query builds and drops its own effect.
    ComPtr<MemoryStream> again (new MemoryStream());
    EXPECT_EQ (compatibility->getCompatibilityJSON (again.get()), kResultOk);
    EXPECT_EQ (again->data().toString(), "[]");
}

/** A component and its controller, created and connected through the raw factory as a DAW does. */
class ConnectedPlugin
{
  public:
    // Creation can fail for either class; the early return leaves both connection points empty, so
    // isValid reports false and the destructor skips disconnecting.
    explicit ConnectedPlugin (const RawModule& module)
        : component (module.create<Vst::IComponent> (componentId, Vst::IComponent_iid)),
          controller (module.create<Vst::IEditController> (controllerId, Vst::IEditController_iid))
    {
        if (!component || !controller)
            return;
        // Both are initialized with no host context before they are asked for connection points.
        component->initialize (nullptr);
        controller->initialize (nullptr);
        componentPoint = component.query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid);
        controllerPoint = controller.query<Vst::IConnectionPoint> (Vst::IConnectionPoint_iid);
        if (componentPoint && controllerPoint)
        {
            // Connected in both directions, so messages can pass from component to controller and
            // back.
            componentPoint->connect (controllerPoint.get());
            controllerPoint->connect (componentPoint.get());
        }
    }

    // Teardown runs in the reverse order of setup: first both connections, then the controller,
    // then the component.
    ~ConnectedPlugin()
    {
        if (componentPoint && controllerPoint)
        {
            componentPoint->disconnect (controllerPoint.get());
            controllerPoint->disconnect (componentPoint.get());
        }
        if (controller)
            controller->terminate();
        if (component)
            component->terminate();
    }

    // True only when both classes exist and both expose IConnectionPoint; every test asserts this
    // before it uses a member.
    bool isValid() const { return component && controller && componentPoint && controllerPoint; }

    ComPtr<Vst::IComponent> component;
    ComPtr<Vst::IEditController> controller;
    ComPtr<Vst::IConnectionPoint> componentPoint;
    ComPtr<Vst::IConnectionPoint> controllerPoint;
};

TEST_F (ModuleTest, ControllerListsParametersWithTheClientsBypassLast)
{
    ASSERT_TRUE (module.isLoaded());
    ConnectedPlugin plugin (module);
    ASSERT_TRUE (plugin.isValid());

    // ASSERT on the count so that the indexed calls below stay in range.
    ASSERT_EQ (plugin.controller->getParameterCount(), 3);
    Vst::ParameterInfo info{};

    ASSERT_EQ (plugin.controller->getParameterInfo (0, info), kResultOk);
    EXPECT_EQ (toAscii (info.title), "Time offset");
    // 0.5 is exact in both float and double, so an exact double comparison works here.
    EXPECT_DOUBLE_EQ (info.defaultNormalizedValue, 0.5);

    ASSERT_EQ (plugin.controller->getParameterInfo (1, info), kResultOk);
    EXPECT_EQ (toAscii (info.title), "Crossfade");
    // If the default is held as a float, 0.31f widens to about 0.3100000024, which lies outside
    // EXPECT_DOUBLE_EQ's few-ULP window but well inside 1.0e-7.
    EXPECT_NEAR (info.defaultNormalizedValue, 0.31, 1.0e-7);

    ASSERT_EQ (plugin.controller->getParameterInfo (2, info), kResultOk);
    EXPECT_EQ (toAscii (info.title), "Bypass");
    EXPECT_EQ (info.id, bypassParameterId);
    // The flags must equal exactly this pair; any extra flag fails the comparison.
    EXPECT_EQ (info.flags, Vst::ParameterInfo::kCanAutomate | Vst::ParameterInfo::kIsBypass);
}

TEST_F (ModuleTest, ControllerListsOneFactoryPresetListWithAnUnnamedProgram)
{
    ASSERT_TRUE (module.isLoaded());
    ConnectedPlugin plugin (module);
    ASSERT_TRUE (plugin.isValid());

    // Program lists come from IUnitInfo, which is queried from the controller because
    // IEditController does not offer them.
    auto units = plugin.controller.query<Vst::IUnitInfo> (Vst::IUnitInfo_iid);
    ASSERT_TRUE (units);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (toAscii (list.name), "Factory Presets");
    ASSERT_EQ (list.programCount, 1);

    Vst::String128 name{};
    // The lookup passes the list's own ID from getProgramListInfo, not its index 0.
    ASSERT_EQ (units->getProgramName (list.id, 0, name), kResultOk);
    EXPECT_EQ (toAscii (name), "");
}

TEST_F (ModuleTest, ControllerAcceptsTheComponentState)
{
    ASSERT_TRUE (module.isLoaded());
    ConnectedPlugin source (module);
    ConnectedPlugin target (module);
    // Two independent connected pairs: the state leaves one instance and is applied to the other.
    ASSERT_TRUE (source.isValid() && target.isValid());

    ComPtr<MemoryStream> saved (new MemoryStream());
    ASSERT_EQ (source.component->getState (saved.get()), kResultOk);
    // A non-empty state is required, or the restore below would prove nothing.
    ASSERT_GT (saved->data().getSize(), 0u);

    // Each reader gets its own stream over a copy of the saved bytes, because reading moves a
    // stream's cursor and the second reader must start at zero.
    ComPtr<MemoryStream> forComponent (new MemoryStream (saved->data()));
    EXPECT_EQ (target.component->setState (forComponent.get()), kResultOk);
    ComPtr<MemoryStream> forController (new MemoryStream (saved->data()));
    EXPECT_EQ (target.controller->setComponentState (forController.get()), kResultOk);
    // The source was never bypassed, so once the controller has read the component state it must
    // show the bypass at 0.
    EXPECT_DOUBLE_EQ (target.controller->getParamNormalized (bypassParameterId), 0.0);
}
} // namespace
