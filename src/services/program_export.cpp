#include "services/program_export.h"

#include "platform/background_work.h"
#include "services/file_range_copy.h"
#include "services/program_file_reader.h"
#include "services/program_file_system_exception.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace {

void writeProgramFile(const QString& path, const QByteArray& header, const QStringList& files,
                      const QList<qint64>& sizes)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw ProgramFileSystemException(out.errorString());
    if (out.write(header) != header.size())
        throw ProgramFileSystemException(out.errorString());

    // Each file goes at its place behind the header, copied by the kernel
    // into the temporary file that QSaveFile renames into place.
    FileRangeCopy copier;
    qint64 offset = header.size();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const qint64 size = sizes.value(i);
        if (QFileInfo(files[i]).size() != size)
            throw ProgramFileSystemException(ProgramExport::kChangedFileMessage);
        QFile in(files[i]);
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw ProgramFileSystemException(in.errorString());
        switch (copier.copy(in, 0, out, offset, size)) {
        case FileRangeCopy::Result::copied:
            break;
        case FileRangeCopy::Result::sourceEnded:
            throw ProgramFileSystemException(ProgramExport::kChangedFileMessage);
        case FileRangeCopy::Result::writeFailed:
            throw ProgramFileSystemException(out.errorString());
        }
        // A file that grew while it was copied has changed as well.
        if (in.size() != size)
            throw ProgramFileSystemException(ProgramExport::kChangedFileMessage);
        offset += size;
    }
    // On disk before it takes the name. QSaveFile flushes it too, but lets a
    // failure pass: a write the disk lost must fail the export here.
    if (!out.flush())
        throw ProgramFileSystemException(out.errorString());
    if (::fsync(out.handle()) != 0)
        throw ProgramFileSystemException(std::strerror(errno));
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
