#pragma once

#include "platform/platform_plugin.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>

// A group of file types offered by an open or save panel.
struct FileTypeGroup {
    QString label;
    QStringList extensions;  // without the dot
};

// The system's open and save panels.
class FileSelector : public PlatformPlugin {
public:
    virtual QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups, QString title) = 0;
    virtual QCoro::Task<QStringList> openFiles(QList<FileTypeGroup> groups, QString title) = 0;
    // The panel asks before replacing an existing file; none when cancelled.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QList<FileTypeGroup> groups,
                                                         QString defaultSuffix, QString title) = 0;
};
