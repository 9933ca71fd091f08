#include "services/program_transfer.h"

#include "platform/background_work.h"
#include "services/file_range_copy.h"
#include "services/media_store.h"
#include "services/program_file_reader.h"
#include "services/program_file_system_exception.h"
#include "services/program_format_exception.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

using Json = nlohmann::ordered_json;
using Reader = ProgramFileReader;

QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// One media file of an import: its bytes in the programme file and its copy.
struct MediaCopy {
    qint64 offset = 0;
    qint64 size = 0;
    QString target;
};

// Flushes the file at `path` to disk.
void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw std::runtime_error(std::strerror(errno));
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        throw std::runtime_error(std::strerror(error));
}

// From this many copies on, the whole file system holding them is flushed
// once instead of each copy and the folder: every fsync is a commit of the
// file system's journal, and hundreds of them cost more than one flush.
constexpr qsizetype kCopiesForOneFlush = 16;

// Flushes the file system holding `folder` (its files' data and metadata,
// the folder's entries included) and waits for it; false when that cannot be
// done here (the caller then flushes each file).
bool syncFileSystemOf(const QByteArray& folder)
{
#ifdef __linux__
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Since Linux 5.8 a write-back failure of any file of the file system is
    // reported here, so a failed copy is not taken for a stored one.
    const int synced = ::syncfs(fd);
    ::close(fd);
    return synced == 0;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

// Copies each range of the open programme file to its target, then flushes
// every copy and their folder (worker thread).
void copyMedia(QFile& input, const QList<MediaCopy>& copies)
{
    FileRangeCopy copier;
    for (const MediaCopy& copy : copies) {
        QFile out(copy.target);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            throw std::runtime_error(out.errorString().toStdString());
        switch (copier.copy(input, copy.offset, out, 0, copy.size)) {
        case FileRangeCopy::Result::copied:
            break;
        case FileRangeCopy::Result::sourceEnded:
            throw ProgramFormatException(Reader::kMissingMediaMessage);
        case FileRangeCopy::Result::writeFailed:
            throw std::runtime_error(out.errorString().toStdString());
        }
    }
    // Every copy is on disk before the programme that refers to it is
    // stored, so a crash right after the import never leaves it pointing at
    // empty files; one wait for them all, not one between two files.
    if (copies.isEmpty())
        return;
    const QByteArray folder = QFile::encodeName(QFileInfo(copies.first().target).absolutePath());
    if (copies.size() >= kCopiesForOneFlush && syncFileSystemOf(folder))
        return;
    for (const MediaCopy& copy : copies)
        syncFile(copy.target);
    // The new names too.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

QString ProgramTransfer::suggestedFileName(const SavedPlaylist& program)
{
    static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
    QString name = program.name();
    for (QChar& c : name) {
        if (c.unicode() < 32 || forbidden.contains(c))
            c = QLatin1Char('_');
    }
    name = name.trimmed();
    qsizetype end = name.size();
    while (end > 0 && (name[end - 1] == QLatin1Char('.') || name[end - 1] == QLatin1Char(' ')))
        --end;
    name.truncate(end);
    if (name.isEmpty())
        name = QStringLiteral("programme");
    if (name.size() > 80) {
        // Never end on half of a surrogate pair.
        name.truncate(name[79].isHighSurrogate() ? 79 : 80);
        name = name.trimmed();
    }
    return name + QStringLiteral(".vtprog");
}

QString ProgramTransfer::baseName(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(slash + 1);
}

QString ProgramTransfer::uniqueName(const QString& name, const QSet<QString>& taken)
{
    if (!taken.contains(name))
        return name;
    QString candidate = name + QStringLiteral(" (importé)");
    for (int n = 2; taken.contains(candidate); ++n)
        candidate = name + QStringLiteral(" (importé %1)").arg(n);
    return candidate;
}

ProgramExport ProgramTransfer::prepare(const SavedPlaylist& program)
{
    Json root = program.toJson();
    ProgramExport result;
    Json entries = Json::array();
    QHash<QString, QString> ids;
    QSet<QString> missing;

    // The reference to a local path, registering its file when first met.
    const auto reference = [&](const Json& value) -> std::optional<std::string> {
        if (!value.is_string() || value.get_ref<const std::string&>().empty())
            return std::nullopt;
        const QString path = QString::fromStdString(value.get_ref<const std::string&>());
        if (const auto known = ids.constFind(path); known != ids.constEnd())
            return Reader::kReferencePrefix + known->toStdString();
        // Only files of the media folder travel: any other path counts as
        // missing, like a file deleted since.
        const QFileInfo info(path);
        if (!MediaStore::holds(path)) {
            missing.insert(path);
            return std::nullopt;
        }
        const QString id = QStringLiteral("f%1").arg(result.files.size());
        ids.insert(path, id);
        result.files.append(path);
        result.sizes.append(info.size());
        Json entry = Json::object();
        entry["id"] = id.toStdString();
        entry["name"] = baseName(path).toStdString();
        entry["size"] = info.size();
        entries.push_back(std::move(entry));
        return Reader::kReferencePrefix + id.toStdString();
    };
    const auto replace = [&](Json& object, const char* key) {
        const auto value = object.find(key);
        if (value == object.end())
            return;
        if (auto ref = reference(*value))
            *value = std::move(*ref);
        else
            object.erase(key);
    };

    if (const auto items = root.find("items"); items != root.end() && items->is_array()) {
        for (Json& item : *items) {
            if (!item.is_object())
                continue;
            replace(item, "_localFilePath");
            replace(item, "_meetingRoomBgImagePath");
            if (const auto files = item.find("_legalFiles"); files != item.end() && files->is_object()) {
                // Names are distinct in the map: appended as they come (a
                // look-up per name would cost the square of their number).
                Json::object_t kept;
                kept.reserve(files->size());
                for (const auto& [name, path] : files->items()) {
                    if (auto ref = reference(path))
                        kept.emplace_back(name, std::move(*ref));
                }
                *files = Json(std::move(kept));
            }
        }
    }
    if (const auto overlay = root.find("overlay"); overlay != root.end() && overlay->is_object())
        replace(*overlay, "logoLocalPath");
    root.erase("lastSentToDeviceId");
    root.erase("lastSentVersion");

    Json header = Json::object();
    header["format"] = Reader::kFormatName;
    header["formatVersion"] = Reader::kFormatVersion;
    header["exportedAt"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    header["program"] = std::move(root);
    header["files"] = std::move(entries);
    const std::string text = header.dump();
    // Refused here rather than written as a file that no import would take
    // back.
    if (!Reader::withinBounds(header, qint64(text.size())))
        throw ProgramFormatException(ProgramExport::kTooLargeMessage);

    char length[8];
    qToBigEndian<quint64>(quint64(text.size()), length);
    result.header.reserve(qsizetype(Reader::kPreambleLength + qint64(text.size())));
    result.header.append(Reader::kMagic, Reader::kMagicLength);
    result.header.append(length, sizeof length);
    result.header.append(text.data(), qsizetype(text.size()));
    result.missingCount = int(missing.size());
    return result;
}

QCoro::Task<ProgramImport> ProgramTransfer::importFile(QString path, QSet<QString> existingNames)
{
    // Shared with the worker threads, which use it one at a time; closed here.
    const auto input = std::make_shared<QFile>(path);
    // Each task is made apart from its co_await (see runInBackground).
    auto opening = runInBackground([input] {
        if (!input->open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw ProgramFileSystemException(input->errorString());
    });
    co_await std::move(opening);

    QStringList written;
    try {
        auto reading = runInBackground(
            [input] { return std::make_shared<Reader::Contents>(Reader::read(*input, input->size())); });
        const auto contents = co_await std::move(reading);

        // Each file gets a new name; when two entries share an id, the later
        // one is the one that references resolve to. Only the files that a
        // kept reference names are copied: nothing would refer to the others.
        const QSet<QString> wanted = Reader::referencedIds(contents->program);
        QHash<QString, qsizetype> lastOfId;
        for (qsizetype i = 0; i < contents->files.size(); ++i)
            lastOfId.insert(contents->files.at(i).id, i);
        QList<MediaCopy> copies;
        QHash<QString, QString> copied;
        for (qsizetype i = 0; i < contents->files.size(); ++i) {
            const Reader::Entry& entry = contents->files.at(i);
            if (!wanted.contains(entry.id) || lastOfId.value(entry.id) != i)
                continue;
            auto naming = MediaStore::newPath(entry.extension, newUuid());
            const QString target = co_await std::move(naming);
            written.append(target);
            copies.append(MediaCopy{entry.offset, entry.size, target});
            copied.insert(entry.id, target);
        }
        auto copying = runInBackground([input, copies] { copyMedia(*input, copies); });
        co_await std::move(copying);

        auto finishing = runInBackground([contents, copied, existingNames] {
            Json& program = contents->program;
            const int itemCount = Reader::resolveReferences(program, copied);

            QString name;
            if (const auto given = program.find("name"); given != program.end() && given->is_string())
                name = QString::fromStdString(given->get_ref<const std::string&>()).trimmed();
            if (name.isEmpty())
                name = QString::fromUtf8(kDefaultImportName);
            program["name"] = uniqueName(name, existingNames).toStdString();
            program["localId"] = newUuid().toStdString();
            program["updatedAt"] = SavedPlaylist::formatStoredTime(QDateTime::currentDateTime()).toStdString();
            program.erase("lastSentToDeviceId");
            program.erase("lastSentVersion");
            return ProgramImport{SavedPlaylist::fromJson(program), int(copied.size()), itemCount, {}};
        });
        ProgramImport result = co_await std::move(finishing);
        result.copiedFiles = written;
        input->close();
        co_return result;
    } catch (const ProgramFormatException&) {
        input->close();
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
        throw;
    } catch (const std::exception& error) {
        input->close();
        for (const QString& file : std::as_const(written))
            QFile::remove(file);
        throw ProgramFormatException(QString::fromUtf8(kImportFailedPrefix) + QString::fromUtf8(error.what()));
    }
}
