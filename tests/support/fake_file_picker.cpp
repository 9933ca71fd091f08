#include "support/fake_file_picker.h"

#include <QCoro/QCoroTimer>
#include <QFileInfo>

#include <chrono>

PickedFile ScriptedFilePicker::pickedFileOf(const QString& path)
{
    const QFileInfo info(path);
    return PickedFile{path, info.fileName(), info.size()};
}

void ScriptedFilePicker::enqueuePaths(const QStringList& paths)
{
    QList<PickedFile> files;
    for (const QString& path : paths)
        files << pickedFileOf(path);
    enqueueFiles(files);
}

void ScriptedFilePicker::enqueueImagePath(const QString& path)
{
    enqueueImage(pickedFileOf(path));
}

QCoro::Task<QList<PickedFile>> ScriptedFilePicker::pickFiles(PickFilesOptions options)
{
    fileRequests_ << options;
    const QList<PickedFile> answer = files_.isEmpty() ? QList<PickedFile>() : files_.dequeue();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}

QCoro::Task<std::optional<PickedFile>> ScriptedFilePicker::pickImage(PickImageOptions options)
{
    imageRequests_ << options;
    const std::optional<PickedFile> answer = images_.isEmpty() ? std::nullopt : images_.dequeue();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    co_return answer;
}
