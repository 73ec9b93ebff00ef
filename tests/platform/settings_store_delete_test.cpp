// Removing a key tree: the key, its values and every key below it, nothing
// beside it.
#include "platform/settings_store.h"
#include "platform/scratch_settings_db.h"

#include <gtest/gtest.h>

#include <vector>

using platform::RegistryRead;
using platform::RegistryValue;
using platform::RegistryWrite;
using platform::RegistryWriteResult;
using platform::SettingsStore;

// Deletion is checked from both sides: what must be gone, and what must survive because it only
// looks similar to the target. `{A}B` shares the text of `{A}` without a separator, so a match on
// the bare prefix would take it too.
TEST(SettingsStoreDelete, RemovesTheTreeAndLeavesItsNeighbours) {
    scratch::SettingsDb db;
    SettingsStore store(db.file());
    const std::vector<RegistryWrite> writes = {
        {"Root\\CLSID\\{A}", "", RegistryValue::text("a")},
        {"Root\\CLSID\\{A}\\LocalServer32", "", RegistryValue::text("/bin/x")},
        {"Root\\CLSID\\{A}\\Deeper\\Still", "v", RegistryValue::dword(1)},
        {"Root\\CLSID\\{A}B", "", RegistryValue::text("prefix, not child")},
        {"Root\\CLSID\\{B}", "", RegistryValue::text("b")},
        {"Root\\CLSID\\%_", "", RegistryValue::text("wildcards")},
    };
    ASSERT_EQ(store.write(writes).status, RegistryWriteResult::Status::Written);

    // Asked for in lower case and with a trailing backslash, so the path must be normalised as it
    // is for reads.
    EXPECT_EQ(store.deleteKeyTree("root\\clsid\\{a}\\").status, RegistryWriteResult::Status::Written);
    EXPECT_FALSE(store.keyExists("Root\\CLSID\\{A}"));
    // `Deeper` was never written itself; it exists only as the parent of `Still`.
    EXPECT_FALSE(store.keyExists("Root\\CLSID\\{A}\\Deeper"));
    EXPECT_EQ(store.read("Root\\CLSID\\{A}\\Deeper\\Still", "v").status, RegistryRead::Status::Missing);
    EXPECT_TRUE(store.keyExists("Root\\CLSID\\{A}B"));
    EXPECT_TRUE(store.keyExists("Root\\CLSID\\{B}"));
    EXPECT_TRUE(store.keyExists("Root\\CLSID"));

    // A name holding LIKE's wildcards deletes only itself.
    EXPECT_EQ(store.deleteKeyTree("Root\\CLSID\\%").status, RegistryWriteResult::Status::Written);
    // The key `%` was never stored. Taken as a pattern it would match `%_`.
    EXPECT_TRUE(store.keyExists("Root\\CLSID\\%_"));
    // A missing key is no error; the root is refused.
    EXPECT_EQ(store.deleteKeyTree("Root\\Nothing").status, RegistryWriteResult::Status::Written);
    // A lone backslash names no key. The answer is Failed, not the Refused of an unusable store.
    EXPECT_EQ(store.deleteKeyTree("\\").status, RegistryWriteResult::Status::Failed);
    EXPECT_TRUE(store.keyExists("Root"));
}

TEST(SettingsStoreDelete, AFailedStoreRefuses) {
    scratch::SettingsDb db;
    SettingsStore store(db.dir());  // a folder is no database
    EXPECT_EQ(store.deleteKeyTree("Root").status, RegistryWriteResult::Status::Refused);
}
