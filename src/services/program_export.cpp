#include "services/program_export.h"

#include "platform/background_work.h"
#include "services/program_file_reader.h"
#include "services/program_file_system_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

void writeProgramFile(const QString& path, const QByteArray& header, const QStringList& files,
                      const QList<qint64>& sizes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw ProgramFileSystemException(out.errorString());
    if (out.write(header) != header.size())
        throw ProgramFileSystemException(out.errorString());

    for (qsizetype i = 0; i < files.size(); ++i) {
        const qint64 size = sizes.value(i);
        if (QFileInfo(files[i]).size() != size)
            throw ProgramFileSystemException(ProgramExport::kChangedFileMessage);
        QFile in(files[i]);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw ProgramFileSystemException(in.errorString());
        switch (ProgramFileReader::copyRange(in, out, size)) {
        case ProgramFileReader::CopyResult::copied:
            break;
        case ProgramFileReader::CopyResult::sourceEnded:
            throw ProgramFileSystemException(ProgramExport::kChangedFileMessage);
        case ProgramFileReader::CopyResult::writeFailed:
            throw ProgramFileSystemException(out.errorString());
        }
        // A file that grew while it was copied has changed as well.
        if (in.size() != size)
            throw ProgramFileSystemException(ProgramExport::kChangedFileMessage);
    }
    // Until commit() the target is untouched; leaving without it discards
    // the temporary file.
    if (!out.commit())
        throw ProgramFileSystemException(out.errorString());
}

}  // namespace

QCoro::Task<void> ProgramExport::writeTo(QString path) const
{
    // Everything is copied before the first suspension: `this` may be gone after it.
    auto writing = runInBackground([path, header = header, files = files, sizes = sizes] {
        writeProgramFile(path, header, files, sizes);
    });
    co_await std::move(writing);
}
