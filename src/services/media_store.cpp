#include "services/media_store.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <optional>

namespace {
constexpr qint64 chunkSize = 1024 * 1024;

// What a file job gives back to the event loop: the French message of its
// failure, or none. Exceptions stay on the worker thread's side.
using Failure = std::optional<QString>;

const QString folderFailure = QStringLiteral("Impossible de créer le dossier des médias.");
const QString writeFailure = QStringLiteral("Impossible d'enregistrer le fichier dans le dossier des médias.");
const QString readFailure = QStringLiteral("Impossible de lire le fichier à copier.");

std::optional<QString> makeFolder(const QString& folder)
{
    if (QFileInfo(folder).isDir() || QDir().mkpath(folder))
        return folder;
    return std::nullopt;
}

Failure copyFile(const QString& source, const QString& destination)
{
    QFile in(source);
    if (QFileInfo(source).isDir() || !in.open(QIODevice::ReadOnly))
        return readFailure;
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return writeFailure;
    QByteArray buffer(static_cast<qsizetype>(chunkSize), Qt::Uninitialized);
    for (;;) {
        const qint64 got = in.read(buffer.data(), chunkSize);
        if (got < 0) {
            out.cancelWriting();
            return readFailure;
        }
        if (got == 0)
            break;
        if (out.write(buffer.constData(), got) != got) {
            out.cancelWriting();
            return writeFailure;
        }
    }
    if (!out.commit())
        return writeFailure;
    return std::nullopt;
}

Failure writeBytes(const QByteArray& bytes, const QString& destination)
{
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return writeFailure;
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 part = std::min<qint64>(chunkSize, bytes.size() - done);
        if (out.write(bytes.constData() + done, part) != part) {
            out.cancelWriting();
            return writeFailure;
        }
        done += static_cast<qsizetype>(part);
    }
    if (!out.commit())
        return writeFailure;
    return std::nullopt;
}
}  // namespace

QString MediaStore::ensureFolder()
{
    const std::optional<QString> folder = makeFolder(AppPaths::mediaDir());
    if (!folder)
        throw MediaStoreException(folderFailure.toStdString());
    return *folder;
}

bool MediaStore::holds(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString folder = QFileInfo(AppPaths::mediaDir()).canonicalFilePath();
    if (folder.isEmpty())
        return false;
    const QString real = QFileInfo(path).canonicalFilePath();  // empty when missing
    return real.startsWith(folder + QLatin1Char('/')) && QFileInfo(real).isFile();
}

QString MediaStore::extensionOf(const QString& path)
{
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot).toLower();
}

QCoro::Task<QString> MediaStore::persist(QString sourcePath, QString id)
{
    const QString folder = AppPaths::mediaDir();
    const QString destination = folder + QLatin1Char('/') + id + extensionOf(sourcePath);
    // The job is named before it is awaited: g++ 12 destroys the temporaries
    // of a co_await expression twice.
    QFuture<Failure> job = QtConcurrent::run([folder, sourcePath, destination]() -> Failure {
        if (!makeFolder(folder))
            return folderFailure;
        return copyFile(sourcePath, destination);
    });
    const Failure failure = co_await job;
    if (failure)
        throw MediaStoreException(failure->toStdString());
    co_return destination;
}

QCoro::Task<QString> MediaStore::persistBytes(QByteArray bytes, QString id)
{
    const QString folder = AppPaths::mediaDir();
    const QString destination = folder + QLatin1Char('/') + id + QStringLiteral(".jpg");
    QFuture<Failure> job = QtConcurrent::run([folder, bytes, destination]() -> Failure {
        if (!makeFolder(folder))
            return folderFailure;
        return writeBytes(bytes, destination);
    });
    const Failure failure = co_await job;
    if (failure)
        throw MediaStoreException(failure->toStdString());
    co_return destination;
}

QCoro::Task<QString> MediaStore::newPath(QString extension, QString id)
{
    co_return ensureFolder() + QLatin1Char('/') + id + extension;
}
