#include "config/app_config.h"

#include <QHash>
#include <QSettings>
#include <QStandardPaths>
#include <QDir>

namespace {

QHash<QString, QString>& overrides()
{
    static QHash<QString, QString> map;
    return map;
}

QString settingsFilePath()
{
    const QByteArray env = qgetenv("VT_SETTINGS_FILE");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(dir).filePath(QStringLiteral("settings.ini"));
}

}  // namespace

QString AppConfig::value(const QString& name, const QString& fallback)
{
    auto it = overrides().constFind(name);
    if (it != overrides().constEnd())
        return *it;
    const QByteArray envName = "VT_" + name.toUpper().toLatin1();
    if (qEnvironmentVariableIsSet(envName.constData()))
        return qEnvironmentVariable(envName.constData());
    const QString path = settingsFilePath();
    if (QFile::exists(path)) {
        QSettings file(path, QSettings::IniFormat);
        const QVariant v = file.value(name);
        if (v.isValid())
            return v.toString();
    }
    return fallback;
}

void AppConfig::setOverride(const QString& name, const QString& value)
{
    overrides().insert(name, value);
}

void AppConfig::clearOverrides()
{
    overrides().clear();
}
