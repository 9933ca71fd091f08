#pragma once

#include <QDir>
#include <QFileInfo>
#include <QString>

// The path of a file under tests/fixtures/ (VT_TEST_SOURCE_DIR when set,
// otherwise found from this header's place in the source tree).
inline QString fixturePath(const QString& relative)
{
    QString dir = qEnvironmentVariable("VT_TEST_SOURCE_DIR");
    if (dir.isEmpty())
        dir = QFileInfo(QStringLiteral(__FILE__)).absoluteDir().filePath(QStringLiteral("../.."));
    return QDir(dir).filePath(QStringLiteral("tests/fixtures/") + relative);
}
