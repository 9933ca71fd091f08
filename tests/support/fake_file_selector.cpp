#include "support/fake_file_selector.h"

#include <QCoro/QCoroTimer>

#include <chrono>

QCoro::Task<std::optional<QString>> FakeFileSelector::openFile(QList<FileTypeGroup> groups, QString title)
{
    requests_ << FileSelectorRequest{FileSelectorRequest::Kind::OpenFile, groups, title, {}, {}};
    const std::optional<QString> answer = open_.isEmpty() ? std::nullopt : open_.dequeue();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}

QCoro::Task<QStringList> FakeFileSelector::openFiles(QList<FileTypeGroup> groups, QString title)
{
    requests_ << FileSelectorRequest{FileSelectorRequest::Kind::OpenFiles, groups, title, {}, {}};
    const QStringList answer = openMany_.isEmpty() ? QStringList() : openMany_.dequeue();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeFileSelector::saveFile(QString suggestedName, QList<FileTypeGroup> groups,
                                                               QString defaultSuffix, QString title)
{
    requests_ << FileSelectorRequest{FileSelectorRequest::Kind::SaveFile, groups, title, suggestedName, defaultSuffix};
    const std::optional<QString> answer = save_.isEmpty() ? std::nullopt : save_.dequeue();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}
