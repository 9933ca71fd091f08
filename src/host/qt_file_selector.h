#pragma once

#include "platform/file_selector.h"

// FileSelector through QFileDialog's open and save panels.
class QtFileSelector : public FileSelector {
public:
    QString pluginName() const override { return QStringLiteral("QtFileSelector"); }

    QCoro::Task<std::optional<QString>> openFile(QList<FileTypeGroup> groups, QString title) override;
    QCoro::Task<QStringList> openFiles(QList<FileTypeGroup> groups, QString title) override;
    QCoro::Task<std::optional<QString>> saveFile(QString suggestedName, QList<FileTypeGroup> groups,
                                                 QString defaultSuffix, QString title) override;

    // The dialog's name filters: one per group, "Label (*.a *.b)".
    static QStringList nameFilters(const QList<FileTypeGroup>& groups);
};
