/*
 * Tests RegistryKey, which keeps registry-style keys as folders under the user's configuration
 * folder, and the mapping between root handles and their names. RegistryTest points
 * XDG_CONFIG_HOME at a temporary folder for each test and restores it afterwards, so every key
 * created here lands in that folder.
 */
#include "data/error.h"
#include "settings/registry_key.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr quint32 HKEY_CURRENT_USER = 0x80000001u;

// Points the user's configuration folder at a private folder while it lives.
class RegistryTest : public ::testing::Test {
protected:
  void SetUp() override {
    saved_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
  }
  void TearDown() override { qputenv("XDG_CONFIG_HOME", saved_); }

  QTemporaryDir config;

private:
  QByteArray saved_;
};

} // namespace

TEST(RegistryRoots, NamesAndHandles) {
  const char *names[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",     "HKEY_LOCAL_MACHINE",
                         "HKEY_USERS",        "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG",
                         "HKEY_DYN_DATA"};
  // The seven root names map to consecutive handles from 0x80000000; handles outside that run give
  // an empty name, and unknown names give 0.
  for (quint32 i = 0; i < 7; ++i) {
    EXPECT_EQ(RegistryRootName(0x80000000u + i), names[i]);
    EXPECT_EQ(RegistryRootHandle(names[i]), 0x80000000u + i);
  }
  EXPECT_EQ(RegistryRootName(0), "");
  EXPECT_EQ(RegistryRootName(0x80000007u), "");
  EXPECT_EQ(RegistryRootHandle("HKEY_NONE"), 0u);
}

TEST_F(RegistryTest, KeysLiveUnderTheConfigFolderAndMatchWithoutCase) {
  // Backslashes separate key levels while a slash inside a name is escaped as %2F, and the root
  // name becomes a folder under hlasatel/registry.
  RegistryKey key(HKEY_CURRENT_USER, "Software\\Voxtec/Praha\\Hlasatel", RegistryKey::Access::Full);
  ASSERT_TRUE(key.isOpen());
  EXPECT_EQ(key.folder(), config.path() + "/hlasatel/registry/HKEY_CURRENT_USER/Software/"
                                          "Voxtec%2FPraha/Hlasatel");
  EXPECT_EQ(key.ReadString("DataSource"), std::nullopt);
  key.WriteString("DataSource", QString::fromUtf8("jídelna"));
  key.WriteString("DATASOURCE", "kantyna"); // same value, other spelling
  key.WriteString("Empty", "");

  // Extra leading and trailing backslashes and a different case in the path still reach the same
  // folder.
  const RegistryKey again(HKEY_CURRENT_USER, "\\software\\VOXTEC/praha\\hlasatel\\",
                          RegistryKey::Access::Read);
  EXPECT_EQ(again.folder(), key.folder());
  EXPECT_EQ(again.ReadString("datasource"), "kantyna");
  // An empty value reads as "", which is distinct from a missing one (nullopt).
  EXPECT_EQ(again.ReadString("Empty"), "");
  EXPECT_EQ(again.ReadString("Missing"), std::nullopt);
}

TEST_F(RegistryTest, FailuresUseTheRegistryMessages) {
  RegistryKey key(HKEY_CURRENT_USER, "Software\\Hlasatel", RegistryKey::Access::Full);
  {
    // Values live in a .values file in the key's folder, written here as a JSON object with one
    // number and one string.
    QFile values(key.folder() + "/.values");
    ASSERT_TRUE(values.open(QIODevice::WriteOnly));
    values.write(R"({"Termid": 5, "Name": "ok"})");
  }
  try {
    // TERMID finds Termid without case, but its value is a JSON number, so ReadString throws with
    // the name as it was asked.
    key.ReadString("TERMID");
    FAIL();
  } catch (const Error &e) {
    EXPECT_EQ(e.message(), "Invalid data type for 'TERMID'");
  }
  EXPECT_EQ(key.ReadString("Name"), "ok");

  RegistryKey readOnly(HKEY_CURRENT_USER, "Software\\Hlasatel", RegistryKey::Access::Read);
  // A key that cannot be created (a file stands in its way) reads nothing and refuses writes.
  QFile blocker(config.path() + "/hlasatel/registry/HKEY_CURRENT_USER/Blocked");
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  RegistryKey blocked(HKEY_CURRENT_USER, "Blocked\\Sub", RegistryKey::Access::Full);
  RegistryKey unknownRoot(0x12345678u, "Software", RegistryKey::Access::Full);
  EXPECT_FALSE(blocked.isOpen());
  EXPECT_EQ(blocked.ReadString("Name"), std::nullopt);
  // A read-only key, an unopened key and one under an unknown root all refuse writes with the same
  // message.
  for (RegistryKey *k : {&readOnly, &blocked, &unknownRoot}) {
    try {
      k->WriteString("Name", "x");
      FAIL();
    } catch (const Error &e) {
      EXPECT_EQ(e.message(), "Failed to set data for 'Name'");
    }
  }
}
