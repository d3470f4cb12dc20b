/*
 * Checks the table of methods the module exposes to its host, and the handles through which the
 * host names objects. The first test fixes how a signature text is built from parameter types and
 * how it is hashed; the table test then recomputes those hashes from the published records. The
 * handle tests add objects to State().handles, call exposed entries with the resulting pointers as
 * a host would, and read refusals from the console, because an entry reports an error there
 * instead of throwing.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/world/Streaming.h"
#include "support/ModuleFixture.h"
#include "surface/Surface.h"

namespace gamecore {
namespace {

TEST(SurfaceSignature, TextsAndHashesFollowTheParameterTypes) {
    using surface::Signature;
    EXPECT_STREQ((Signature<"Update", float>::kText.data()), "Update(Single)");
    EXPECT_STREQ((Signature<".ctor", int64_t, int64_t>::kText.data()), ".ctor(Int64,Int64)");
    EXPECT_STREQ((Signature<"get_Kind">::kText.data()), "get_Kind()");
    EXPECT_STREQ((Signature<"F", bool, uint8_t, int16_t, uint16_t, uint32_t, uint64_t, double, const std::string&>::kText.data()),
                 "F(Boolean,Byte,Int16,UInt16,UInt32,UInt64,Double,String)");
    EXPECT_STREQ((Signature<"Release", std::shared_ptr<Object>>::kText.data()), "Release(System.Object)");
    // CRC-32 as zlib computes it: crc32("123456789") = 0xCBF43926.
    EXPECT_EQ(surface::Crc32("123456789", 9), 0xCBF43926u);
    // The hash covers the whole text, name and parameter list together, so changing a parameter
    // type changes it too. It must equal what the host computes with its own function.
    EXPECT_EQ((Signature<"Update", float>::kHash), gchost::Crc32("Update(Single)"));
}

struct SurfaceTest : testing::ModuleTest {};

TEST_F(SurfaceTest, ListAndTypeTableAgree) {
    auto list = module->ExposedList();
    // An empty list would let the loop below pass without checking anything.
    ASSERT_FALSE(list.empty());
    EXPECT_EQ(list.size(), module->Record().typeCount);
    std::set<std::string> names;
    for (const auto& listed : list) {
        SCOPED_TRACE(listed.type->fullName);
        EXPECT_TRUE(names.insert(listed.type->fullName).second) << "listed twice";
        // This has to stop the test on a mismatch, because the loop below indexes entries up to
        // methodCount.
        ASSERT_EQ(listed.entries.size(), listed.type->methodCount);
        for (uint32_t i = 0; i < listed.type->methodCount; ++i) {
            const GcMethodRecord& method = listed.type->methods[i];
            EXPECT_EQ(method.entry, listed.entries[i]);
            EXPECT_EQ(method.hash, gchost::Crc32(method.signature)) << method.signature;
        }
    }
}

TEST_F(SurfaceTest, HandlesAreCountedAndUnknownHandlesRefused) {
    auto toString = module->Entry<const char* (*)(void*)>("System.Object", "ToString()");
    auto object = std::make_shared<Object>();
    // Handles are reference counted: the two Add calls bring the count to 2, the first Release to
    // 1, and the second to 0, which retires the handle.
    void* handle = State().handles.Add(object);
    EXPECT_EQ(State().handles.Add(object), handle);  // a second reference, same handle
    EXPECT_STREQ(toString(handle), "System.Object");
    module->Release(handle);
    EXPECT_STREQ(toString(handle), "System.Object");  // one reference left
    module->Release(handle);
    EXPECT_EQ(State().handles.Count(), 0u);

    Console().Clear();
    EXPECT_EQ(toString(handle), nullptr);  // no longer given out: refused, traced, null
    ASSERT_EQ(Console().lines.size(), 1u);
    EXPECT_NE(Console().lines[0].find("System.Object.ToString() failed: System.ArgumentException"), std::string::npos);
    EXPECT_EQ(toString(nullptr), nullptr);  // a null reference fails the same way
}

// Reports a name other than System.Object, so the text returned by ToString() shows which of the
// two objects a handle reached.
struct Named : Object {
    GC_CLASS_NAME("Tests.Named")
};

TEST_F(SurfaceTest, AReleasedHandleNeverReachesTheObjectThatTookItsPlace) {
    auto toString = module->Entry<const char* (*)(void*)>("System.Object", "ToString()");
    void* old = State().handles.Add(std::make_shared<Object>());
    module->Release(old);  // the object goes; its slot and most likely its memory are free again
    auto successor = std::make_shared<Named>();
    void* handle = State().handles.Add(successor);
    EXPECT_NE(handle, old);

    Console().Clear();
    EXPECT_EQ(toString(old), nullptr) << "the old handle is refused";
    module->Release(old);  // refused too: the successor keeps its reference
    // One line comes from the refused ToString() and one from the refused Release.
    EXPECT_EQ(Console().lines.size(), 2u);
    EXPECT_STREQ(toString(handle), "Tests.Named");
    EXPECT_EQ(State().handles.Count(), 1u);

    // Handles never repeat, however often a slot is used.
    std::set<void*> seen{old, handle};
    // Each turn gives its slot back before the next Add, so slots are reused while the set, which
    // already holds both earlier handles, would expose a repeated value.
    for (int i = 0; i < 1000; ++i) {
        void* next = State().handles.Add(std::make_shared<Object>());
        EXPECT_TRUE(seen.insert(next).second);
        module->Release(next);
    }
}

TEST_F(SurfaceTest, AHandleOfAnotherClassIsTheInvalidCastErrorAndABaseClassAcceptsIt) {
    // The fixture's own address serves as the engine pointer. The test needs a wrapper of this
    // class with a non-null pointer and calls nothing but ToString() on it.
    auto monitor = State().handles.Add(GameCore::StreamingMonitor::FromPointer(this));
    auto enable = module->Entry<void (*)(void*)>("GameCore.StreamingMonitor", "Enable()");
    auto toString = module->Entry<const char* (*)(void*)>("System.Object", "ToString()");
    void* plain = State().handles.Add(std::make_shared<Object>());
    Console().Clear();
    // Enable() returns void, so the console line is the sign the caller gets that the cast was
    // refused.
    enable(plain);
    ASSERT_EQ(Console().lines.size(), 1u);
    EXPECT_NE(Console().lines[0].find("System.InvalidCastException: System.Object is not a GameCore.StreamingMonitor"), std::string::npos)
        << Console().lines[0];
    EXPECT_STREQ(toString(monitor), "GameCore.StreamingMonitor");  // through its base class
}

}  // namespace
}  // namespace gamecore
