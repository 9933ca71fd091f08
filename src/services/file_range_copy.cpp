#include "services/file_range_copy.h"

#include "services/program_file_system_exception.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace {

// What copy_file_range() answers when it cannot copy between these two files
// at all (another file system, a kernel without it, a file system that does
// not take part, a sandbox that forbids it): the buffer does it instead.
bool kernelCannotCopy(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF
        || error == EPERM || error == ETXTBSY;
}

}  // namespace

FileRangeCopy::Result FileRangeCopy::copy(QFileDevice& from, qint64 fromOffset, QFileDevice& to, qint64 toOffset,
                                          qint64 count)
{
    while (count > 0) {
        const qint64 slice = std::min(count, kSliceSize);
        const Result result = copySlice(from, fromOffset, to, toOffset, slice);
        if (result != Result::copied)
            return result;
        // Written out from now on rather than when the flush asks; whether
        // it reached the disk is for that flush to tell.
        if (!to.flush())
            return Result::writeFailed;
#ifdef __linux__
        ::sync_file_range(to.handle(), toOffset, slice, SYNC_FILE_RANGE_WRITE);
#endif
        fromOffset += slice;
        toOffset += slice;
        count -= slice;
    }
    return Result::copied;
}

FileRangeCopy::Result FileRangeCopy::copySlice(QFileDevice& from, qint64 fromOffset, QFileDevice& to,
                                               qint64 toOffset, qint64 count)
{
#ifdef __linux__
    if (inKernel_) {
        // Anything still buffered on the way out must land before the
        // kernel writes past it.
        if (!to.flush())
            return Result::writeFailed;
        loff_t in = fromOffset;
        loff_t out = toOffset;
        while (count > 0) {
            const ssize_t n = ::copy_file_range(from.handle(), &in, to.handle(), &out, std::size_t(count), 0);
            if (n > 0) {
                count -= n;
                continue;
            }
            if (n == 0)
                return Result::sourceEnded;
            if (errno == EINTR)
                continue;
            if (!kernelCannotCopy(errno))
                throw ProgramFileSystemException(std::strerror(errno));
            // The rest, and every later copy, through the buffer.
            inKernel_ = false;
            break;
        }
        if (count == 0)
            return Result::copied;
        fromOffset = in;
        toOffset = out;
    }
#else
    inKernel_ = false;
#endif
    if (!from.seek(fromOffset))
        return Result::sourceEnded;
    if (!to.seek(toOffset))
        return Result::writeFailed;
    return ProgramFileReader::copyRange(from, to, count);
}
