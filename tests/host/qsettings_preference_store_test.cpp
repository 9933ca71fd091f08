#include "host/qsettings_preference_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>


namespace {
class QSettingsPreferenceStoreTest : public ::testing::Test {
protected:
    QString path() const { return dir_.filePath(QStringLiteral("prefs/preferences.ini")); }
    QTemporaryDir dir_;
};

TEST_F(QSettingsPreferenceStoreTest, TextsAndListsSurviveReopening)
{
    const QStringList tricky{QStringLiteral("a, b"), QString(), QStringLiteral("\"quoted\""),
                             QStringLiteral("line\nbreak"), QStringLiteral("@Invalid()"), QStringLiteral("é ü 🙂")};
    {
        QSettingsPreferenceStore store(path());
        store.setString(QStringLiteral("text"), QStringLiteral("{\"id\":\"a\",\"n\":[1,2]}"));
        store.setString(QStringLiteral("empty"), QString());
        store.setString(QStringLiteral("at"), QStringLiteral("@Variant(x)"));
        store.setStringList(QStringLiteral("list"), tricky);
        store.setStringList(QStringLiteral("one"), {QStringLiteral("seul")});
        store.setStringList(QStringLiteral("none"), {});
    }
    QSettingsPreferenceStore store(path());
    EXPECT_EQ(store.getString(QStringLiteral("text")), QStringLiteral("{\"id\":\"a\",\"n\":[1,2]}"));
    EXPECT_EQ(store.getString(QStringLiteral("empty")), QString());
    EXPECT_EQ(store.getString(QStringLiteral("at")), QStringLiteral("@Variant(x)"));
    EXPECT_EQ(store.getStringList(QStringLiteral("list")), tricky);
    // A list of one element stays a list, and an empty list is still stored.
    EXPECT_EQ(store.getStringList(QStringLiteral("one")), QStringList{QStringLiteral("seul")});
    EXPECT_EQ(store.getString(QStringLiteral("one")), std::nullopt);
    EXPECT_TRUE(store.contains(QStringLiteral("none")));
    EXPECT_EQ(store.getStringList(QStringLiteral("none")), QStringList());
    EXPECT_EQ(store.getStringList(QStringLiteral("text")), std::nullopt);
    EXPECT_FALSE(store.contains(QStringLiteral("missing")));
    EXPECT_EQ(store.getString(QStringLiteral("missing")), std::nullopt);
}

TEST_F(QSettingsPreferenceStoreTest, KeysAreKeptExactly)
{
    const QStringList keys{
        QStringLiteral("vorlane_tamblorin.devices.v1"),
        QStringLiteral("a/b"),
        QStringLiteral("a\\b"),
        QStringLiteral("a"),
        QStringLiteral("a//b"),
        QStringLiteral("/lead"),
        QStringLiteral("trail\\"),
        QStringLiteral("A/B"),
        QStringLiteral("x%2Fy"),
        QStringLiteral("General/x"),
        QStringLiteral("sp ace=;#[]"),
        QStringLiteral("caf\u00e9/\u00fc"),
    };
    {
        QSettingsPreferenceStore store(path());
        for (const QString& key : keys)
            store.setString(key, QStringLiteral("value of ") + key);
    }
    QSettingsPreferenceStore store(path());
    for (const QString& key : keys)
        EXPECT_EQ(store.getString(key), QStringLiteral("value of ") + key) << key.toStdString();
    QStringList stored = store.keys();
    stored.sort();
    QStringList expected = keys;
    expected.sort();
    EXPECT_EQ(stored, expected);

    for (const QString& key : keys)
        EXPECT_EQ(QSettingsPreferenceStore::decodeKey(QSettingsPreferenceStore::encodeKey(key)), key);
}

TEST_F(QSettingsPreferenceStoreTest, RemovalIsWritten)
{
    {
        QSettingsPreferenceStore store(path());
        store.setString(QStringLiteral("a/b"), QStringLiteral("1"));
        store.setStringList(QStringLiteral("a"), {QStringLiteral("x"), QStringLiteral("y")});
        store.remove(QStringLiteral("a/b"));
        store.remove(QStringLiteral("never written"));
    }
    QSettingsPreferenceStore store(path());
    EXPECT_FALSE(store.contains(QStringLiteral("a/b")));
    EXPECT_EQ(store.getStringList(QStringLiteral("a")), (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST_F(QSettingsPreferenceStoreTest, FileIsReadableByItsOwnerOnly)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    QSettingsPreferenceStore store(path());
    store.setString(QStringLiteral("k"), QStringLiteral("v"));
    EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);

    // A file found readable by others is closed down at the next write.
    QFile::setPermissions(path(), ownerOnly | QFile::ReadGroup | QFile::ReadOther);
    store.setStringList(QStringLiteral("l"), {QStringLiteral("v")});
    EXPECT_EQ(QFile::permissions(path()) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
}

TEST_F(QSettingsPreferenceStoreTest, FailedWriteThrowsAndKeepsEarlierValue)
{
    QSettingsPreferenceStore store(path());
    store.setString(QStringLiteral("k"), QStringLiteral("before"));

    // The file's folder is replaced by a regular file: nothing can be written.
    const QString folder = QFileInfo(path()).absolutePath();
    const QString aside = dir_.filePath(QStringLiteral("aside"));
    ASSERT_TRUE(QDir().rename(folder, aside));
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(store.setString(QStringLiteral("k"), QStringLiteral("after")), PreferenceStoreError);
    EXPECT_THROW(store.setStringList(QStringLiteral("l"), {}), PreferenceStoreError);
    EXPECT_THROW(store.remove(QStringLiteral("k")), PreferenceStoreError);

    // Once the folder is back, the store reads what was really written.
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(QDir().rename(aside, folder));
    EXPECT_EQ(store.getString(QStringLiteral("k")), QStringLiteral("before"));
    EXPECT_FALSE(store.contains(QStringLiteral("l")));
    EXPECT_EQ(QSettingsPreferenceStore(path()).getString(QStringLiteral("k")), QStringLiteral("before"));
}

TEST_F(QSettingsPreferenceStoreTest, WriteWithoutFolderThrows)
{
    QFile blocker(dir_.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettingsPreferenceStore store(dir_.filePath(QStringLiteral("blocker/preferences.ini")));
    EXPECT_THROW(store.setString(QStringLiteral("k"), QStringLiteral("v")), PreferenceStoreError);
}

TEST_F(QSettingsPreferenceStoreTest, UnreadableFileIsAFailureNotAnEmptyStore)
{
    // A folder where the file should be: nothing can be read from it, and a
    // write must not replace what the operator had.
    ASSERT_TRUE(QDir().mkpath(path()));
    QSettingsPreferenceStore store(path());
    EXPECT_THROW(store.getString(QStringLiteral("k")), PreferenceStoreError);
    EXPECT_THROW(store.setString(QStringLiteral("k"), QStringLiteral("v")), PreferenceStoreError);
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(QSettingsPreferenceStoreTest, DocumentsLiveApartAndTakeOverTheIniValue)
{
    const QString key = QStringLiteral("vorlane_tamblorin.playlists.v1");
    {
        // As an earlier version kept it: a text in the INI file.
        QSettingsPreferenceStore store(path());
        store.setString(key, QStringLiteral("[\"ancien\"]"));
        store.setString(QStringLiteral("autre"), QStringLiteral("x"));
    }
    QSettingsPreferenceStore store(path());
    EXPECT_EQ(store.readDocument(key), QByteArray("[\"ancien\"]"));
    EXPECT_FALSE(store.readDocument(QStringLiteral("absent")));

    const QByteArray large(8 * 1024 * 1024, 'x');
    store.writeDocument(key, "[\"nouveau é\"]" + large);
    EXPECT_EQ(store.readDocument(key), "[\"nouveau é\"]" + large);
    // Out of the INI file, which keeps its other values and stays small.
    EXPECT_FALSE(store.contains(key));
    EXPECT_EQ(store.getString(QStringLiteral("autre")), QStringLiteral("x"));
    EXPECT_LT(QFileInfo(path()).size(), 1024);
    const QFileInfo document(store.documentPath(key));
    EXPECT_EQ(document.absolutePath(), QFileInfo(path()).absolutePath());
    EXPECT_EQ(document.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                        | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // Read again by a new store.
    EXPECT_EQ(QSettingsPreferenceStore(path()).readDocument(key), "[\"nouveau é\"]" + large);
}

TEST_F(QSettingsPreferenceStoreTest, AFailedDocumentWriteKeepsTheEarlierDocument)
{
    const QString key = QStringLiteral("doc");
    QSettingsPreferenceStore store(path());
    store.writeDocument(key, "[1]");
    // A folder in the way of the temporary file's rename.
    const QString blocked = store.documentPath(key);
    ASSERT_TRUE(QFile::remove(blocked));
    ASSERT_TRUE(QDir().mkpath(blocked + QStringLiteral("/x")));
    EXPECT_THROW(store.writeDocument(key, "[2]"), PreferenceStoreError);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
}
}  // namespace

