// Lookups in the real installer's payload, read as a data module.
#include "../../src/rules/PackLine.h"
#include "../../src/system/CodePages.h"
#include "../../src/system/Exceptions.h"
#include "../../src/system/Streams.h"
#include "../../src/system/StringList.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Owns the installer loaded as a data file: its resources can be read, but none of its code runs.
// A failed load leaves a null handle, which the fixture's SetUp turns into a failure.
class InstallerModule {
public:
    InstallerModule() : module_(::LoadLibraryExW(InstallerExePath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~InstallerModule() { ::FreeLibrary(module_); }
    HMODULE get() const { return module_; }

private:
    HMODULE module_;
};

const char kFirstSkinLine[] = "{0d63b46d-b0df-46ff-bf73-d516d33bd81c}.zip";

}  // namespace

class InstallerPayloadTest : public testing::Test {
protected:
    InstallerModule installer;
    // A fatal failure here makes Google Test skip the test body, so no lookup is tried with a null
    // module.
    void SetUp() override { ASSERT_NE(installer.get(), nullptr); }
};

TEST_F(InstallerPayloadTest, ManifestIsFoundAsContentsAndReadsAsTwelveLines)
{
    const TResourceStream manifest(installer.get(), "contents", "TXT");
    EXPECT_EQ(manifest.Size(), 494u);
    EXPECT_EQ(manifest.Bytes(), ReadBytes(PayloadPath(L"pack/CONTENTS.txt")));
    TStringList lines;
    lines.LoadFromBytes(manifest.Bytes());
    ASSERT_EQ(lines.Count(), 12u);
    for (size_t i = 0; i < lines.Count(); ++i) {
        const rules::LineKind expected = i < 5 ? rules::LineKind::Skin : rules::LineKind::Sound;
        EXPECT_EQ(rules::DerivePackItem(lines[i]).kind, expected) << lines[i];
    }
}

TEST_F(InstallerPayloadTest, FirstSkinLinesKeyFindsItsArchive)
{
    const rules::PackItem item = rules::DerivePackItem(kFirstSkinLine);
    // The key is the file name without its extension, braces and dashes, with an X in front, so a
    // name such as {ab-cd}.zip gives Xabcd; the type here is ZIP.
    EXPECT_EQ(item.resourceKey, "X0d63b46db0df46ffbf73d516d33bd81c");
    const TResourceStream archive(installer.get(), item.resourceKey, item.resourceType);
    EXPECT_TRUE(archive.Bytes() == ReadBytes(PayloadPath(L"pack/") + AnsiToWide(kFirstSkinLine)));
}

TEST_F(InstallerPayloadTest, KeysAreNotFoundUnderTheOtherType)
{
    const TResourceStream manifest(installer.get(), "contents", "TXT");
    TStringList lines;
    lines.LoadFromBytes(manifest.Bytes());
    for (size_t i = 0; i < lines.Count(); ++i) {
        const rules::PackItem item = rules::DerivePackItem(lines[i]);
        const std::string otherType = item.resourceType == "ZIP" ? "MP3" : "ZIP";
        EXPECT_THROW(TResourceStream(installer.get(), item.resourceKey, otherType), EResNotFound) << lines[i];
        // The same key under its own type must be found, which shows that the throw above comes
        // from the type and not from a wrong key.
        EXPECT_NO_THROW(TResourceStream(installer.get(), item.resourceKey, item.resourceType)) << lines[i];
    }
}

TEST_F(InstallerPayloadTest, LookupsDoNotDependOnTheUserInterfaceLanguage)
{
    // Windows can choose among language versions of a resource by the thread's interface language,
    // so the same two lookups are repeated under each setting.
    for (const LANGID language : {MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT),
                                  MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN)}) {
        ::SetThreadUILanguage(language);
        EXPECT_NO_THROW(TResourceStream(installer.get(), "contents", "TXT")) << language;
        EXPECT_NO_THROW(TResourceStream(installer.get(), "X0d63b46db0df46ffbf73d516d33bd81c", "ZIP")) << language;
    }
}
