/*
 * Calls the module's exported registration function and checks what it leaves behind: one word of
 * the host's record, the tag and module record reached through it, and the text the module traces.
 * The early tests call the export on a hand-made record or load it through gchost::Module;
 * EntryTest starts from the ModuleTest fixture, where the module already runs. Module state,
 * console and journal are shared by the whole process, so the tests clear or reset what they
 * count.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/EngineBinding.h"
#include "support/ModuleFixture.h"
#include "surface/Registration.h"

namespace gamecore {
namespace {

using testing::ModuleTest;

TEST(Startup, ExportWritesOnlyTheRegistrationWordAndKeepsThePollWord) {
    uint32_t pollWord = 0;
    void* record[6];
    // The 0xAB fill gives the words a known non-null pattern, so a stray write shows up against
    // the copy. The poll word is set before that copy is taken and is therefore compared as well.
    std::memset(record, 0xAB, sizeof record);
    record[GC_HOST_RECORD_POLL_WORD] = &pollWord;
    void* before[6];
    std::memcpy(before, record, sizeof record);

    __VornicInitializeAndRegisterDll(record);
    __VornicInitializeAndRegisterDll(record);  // a second call changes nothing further

    for (int i = 0; i < 6; ++i) {
        if (i != GC_HOST_RECORD_REGISTRATION) {
            EXPECT_EQ(record[i], before[i]) << "word " << i;
        }
    }
    EXPECT_EQ(record[GC_HOST_RECORD_REGISTRATION], static_cast<const void*>(RegistrationRecord()));
    EXPECT_EQ(PollWord(), &pollWord);
}

TEST(Startup, RecordsCarryTagFormatAndCounterNames) {
    auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    EXPECT_EQ(module->Tag(), GC_REGISTRATION_TAG);
    // The tag lies directly before the registration record.
    EXPECT_EQ(static_cast<const char*>(module->Registration()[0]) + 4, reinterpret_cast<const char*>(module->Registration()));
    const GcModuleRecord& record = module->Record();
    EXPECT_EQ(record.format, GC_MODULE_FORMAT);
    // Equal start and end pointers describe an empty range: this module hands the host no stack
    // map entries.
    EXPECT_EQ(record.stackMapStart, record.stackMapEnd);
    EXPECT_STREQ(record.counterNames[0], "Exceptions_ExceptionsThrown");
    EXPECT_STREQ(record.counterNames[6], "Interop_PlatformInvokeCalls");
    EXPECT_STREQ(record.counterNames[21], "LocksAndThread_ThreadsInThreadPool");
    EXPECT_STREQ(record.objectType->fullName, "System.Object");
    EXPECT_EQ(record.zero, 0u);
}

TEST(Startup, NoEngineFunctionBeforeRuntimeServicesAreFilled) {
    DestroyModuleState();  // whatever ran before in this process, no state and no binding
    gchost::ResetWorld();
    gchost::TheJournal().enabled = true;
    auto module = gchost::Module::FromExport(&__VornicInitializeAndRegisterDll);
    // With the service table nulled there is nothing to resolve engine functions through, so the
    // call below has to end in an exception and leave the journal empty.
    for (int i = 0; i < GC_RUNTIME_SERVICE_COUNT; ++i) module->Record().runtimeServices[i] = nullptr;
    EXPECT_TRUE(gchost::TheJournal().entries.empty());
    // Without a resolver an engine call fails cleanly instead of calling through null.
    EXPECT_THROW(engine::GameCore__Hash__Hash32__78("x"), InvalidOperationError);
    EXPECT_TRUE(gchost::TheJournal().entries.empty());
    EXPECT_EQ(module->Start({}), 0);
    DestroyModuleState();
    // The journal outlives this test, so recording is switched off again for whichever test runs
    // next.
    gchost::TheJournal().enabled = false;
}

struct EntryTest : ModuleTest {};

TEST_F(EntryTest, TracesScriptingInitializedOnceWithOneLineFeed) {
    EXPECT_EQ(Console().lines, std::vector<std::string>{"Scripting Initialized!"});
    // One line is already there from the fixture's start, hence a count of 2 below. The arguments
    // include an empty string and a lone 0xE9 byte, which is not valid UTF-8; neither may make the
    // entry fail.
    EXPECT_EQ(module->RunEntry({"a", "", "\xE9"}), 0);
    EXPECT_EQ(Console().Count("Scripting Initialized!"), 2u);
}

TEST_F(EntryTest, NoErrorLeavesTheRoutinesOfTheRecordsWhateverTheHostPasses) {
    Console().Clear();
    module->Record().nullReference();  // returns: the error is traced, not thrown at the host
    ASSERT_EQ(Console().lines.size(), 1u);
    EXPECT_EQ(Console().lines[0], "Null-reference routine: System.NullReferenceException: object reference not set to an instance of an object");

    __VornicInitializeAndRegisterDll(nullptr);  // no record: nothing to write

    // The entry is fetched from the registration words and called directly, so that a null
    // argument array can be passed with a count of 2.
    auto entry = reinterpret_cast<GcModuleEntry>(const_cast<void*>(module->Registration()[GC_REGISTRATION_ENTRY]));
    Console().Clear();
    EXPECT_EQ(entry(2, nullptr), 0) << "no argument array reads as no arguments";
    EXPECT_EQ(Console().lines, std::vector<std::string>{"Scripting Initialized!"});

    DestroyModuleState();  // as after a failed static initialisation
    Console().Clear();
    EXPECT_EQ(entry(0, nullptr), -1);
    ASSERT_FALSE(Console().lines.empty());
    // rfind with position 0 matches at the start of the line or nowhere, so a result of 0 means
    // the line begins with this text.
    EXPECT_EQ(Console().lines.back().rfind("Module entry failed: System.InvalidOperationException", 0), 0u) << Console().lines.back();
}

}  // namespace
}  // namespace gamecore
