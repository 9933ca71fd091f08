#include "platform/app_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace {
QString& documentsOverride()
{
    static QString dir;
    return dir;
}

QString& preferencesOverride()
{
    static QString path;
    return path;
}
}  // namespace

QString AppPaths::documentsDir()
{
    if (!documentsOverride().isEmpty())
        return documentsOverride();
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString AppPaths::mediaDir()
{
    return documentsDir() + QStringLiteral("/vorlane_media");
}

QString AppPaths::preferencesFile()
{
    if (!preferencesOverride().isEmpty())
        return preferencesOverride();
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/preferences.ini");
}

void AppPaths::setDocumentsDirForTesting(const QString& dir)
{
    documentsOverride() = dir.isEmpty() ? QString() : QDir::cleanPath(dir);
}

void AppPaths::setPreferencesFileForTesting(const QString& path)
{
    preferencesOverride() = path;
}
