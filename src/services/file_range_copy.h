#pragma once

#include "services/program_file_reader.h"

#include <QFileDevice>

// Copies ranges of one open file into another at given offsets, inside the
// kernel where the system and the file systems allow it (copy_file_range:
// the bytes never come up into this process, and a file system that can
// share blocks shares them), through a buffer otherwise. The disk starts
// writing each slice copied while the next one is copied, so that the flush
// that makes the copy durable waits for little. Used by the programme files
// in both directions: the media into the file, and back out of it into the
// media folder.
class FileRangeCopy {
public:
    using Result = ProgramFileReader::CopyResult;

    // Copies `count` bytes at `fromOffset` of `from` to `toOffset` of `to`
    // (both open, on regular files). Neither file's position is kept.
    // sourceEnded when `from` ends before `count` bytes; writeFailed when
    // the buffered copy cannot write (the reason in to.errorString()).
    // Throws ProgramFileSystemException with the system's message when the
    // kernel's copy fails for any other reason than not being possible here.
    Result copy(QFileDevice& from, qint64 fromOffset, QFileDevice& to, qint64 toOffset, qint64 count);

    // Whether the copies so far stayed in the kernel.
    bool inKernel() const { return inKernel_; }

    // Copied, then handed to the disk, this much at a time.
    static constexpr qint64 kSliceSize = 32LL * 1024 * 1024;

private:
    Result copySlice(QFileDevice& from, qint64 fromOffset, QFileDevice& to, qint64 toOffset, qint64 count);

    // Turns false, for every later copy too, once the kernel says it cannot
    // copy between these files.
    bool inKernel_ = true;
};
