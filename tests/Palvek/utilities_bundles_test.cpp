#include "Sources/Palvek/utilities_bundles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Toolbox/FinderInfo.h"
#include "tests/support/TempDir.h"

using namespace qvtest;

namespace {

// A folder "<name>/Contents/Info.plist" holding `list`.
tb::FSRef Bundle(TempDir& dir, const std::string& name, const std::string& list) {
    std::filesystem::create_directories(dir / (name + "/Contents"));
    std::ofstream(dir / (name + "/Contents/Info.plist")) << list;
    tb::FSRef ref;
    EXPECT_EQ(tb::FSPathMakeRef(dir / name, ref), tb::noErr);
    return ref;
}

std::string PList(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n" +
           body + "</dict>\n</plist>\n";
}

TEST(BundleSignatures, ABundleGivesItsPackageTypeAndSignature) {
    TempDir dir;
    constexpr tb::OSType kUnset = 0x3F3F3F3F;  // '????'
    struct Case {
        const char* name;
        std::string body;
        tb::OSType type, creator;
    };
    const Case cases[] = {
        {"App.app",
         "<key>CFBundleName</key><string>CFBundleSignature</string>\n"
         "<key>CFBundlePackageType</key><string>APPL</string>\n<key>CFBundleSignature</key><string>abcd</string>\n",
         tb::FourCC("APPL"), 0x61626364},
        // A key missing leaves that output as it was; keys of nested
        // dictionaries are not the bundle's.
        {"NoSig.app",
         "<key>CFBundlePackageType</key><string>BNDL</string>\n"
         "<key>Nested</key><dict><key>CFBundleSignature</key><string>zzzz</string></dict>\n",
         tb::FourCC("BNDL"), kUnset},
        {"Short.app", "<key>CFBundleSignature</key><string>ab</string>\n", kUnset, tb::FourCC("ab  ")},
        {"Broken.app", "<key>CFBundleSignature</key><string>abcd</string>\n<key>", 0, 0},  // not a list: Finder info
    };
    for (const Case& c : cases) {
        const tb::FSRef ref = Bundle(dir, c.name, PList(c.body));
        tb::OSType type = kUnset, creator = kUnset;
        EXPECT_EQ(UGetSigsFromFile(&ref, &type, &creator), tb::noErr) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(creator, c.creator) << c.name;
    }
}

TEST(BundleSignatures, AnyOtherItemGivesItsFinderInfo) {
    TempDir dir;
    std::ofstream(dir / "doc") << "text";
    tb::FSRef ref;
    ASSERT_EQ(tb::FSPathMakeRef(dir / "doc", ref), tb::noErr);
    tb::FinderInfo info;
    info.fdType = tb::FourCC("TEXT");
    info.fdCreator = tb::FourCC("ttxt");
    ASSERT_EQ(tb::WriteFinderInfo(ref, info), tb::noErr);
    tb::OSType type = 0, creator = 0;
    ASSERT_EQ(UGetSigsFromFile(&ref, &type, nullptr), tb::noErr);
    EXPECT_EQ(type, tb::FourCC("TEXT"));
    ASSERT_EQ(UGetSigsFromFile(&ref, nullptr, &creator), tb::noErr);
    EXPECT_EQ(creator, tb::FourCC("ttxt"));
    tb::FSRef gone{dir / "gone"};
    EXPECT_EQ(UGetSigsFromFile(&gone, &type, &creator), tb::fnfErr);
}

}  // namespace
