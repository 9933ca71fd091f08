// libFuzzer target: the spreadsheet and separated-text readers on any bytes.
// Built with clang by scripts/run-fuzz.sh, not by the CMake build.
#include "utils/table_file.h"

#include <cstdint>
#include <cstdlib>

namespace {

bool isBlank(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

// What every reader promises: no row made only of empty cells, and every
// cell trimmed.
void checkTable(const QList<QStringList>& rows)
{
    for (const QStringList& row : rows) {
        bool anyText = false;
        for (const QString& cell : row) {
            if (!cell.isEmpty()) {
                anyText = true;
                if (isBlank(cell.front()) || isBlank(cell.back()))
                    std::abort();
            }
        }
        if (!anyText)
            std::abort();
    }
}

// A lower bound than the application's keeps each run quick; the bound
// itself is what is being exercised.
constexpr qint64 kFuzzUnpackLimit = 4 * 1024 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    try {
        checkTable(TableFile::read(bytes, QStringLiteral("f.xlsx"), kFuzzUnpackLimit));
    } catch (const TableFileException&) {
    }

    // Text: never fails unless the bytes look like an archive.
    const bool zipLike = size > 4 && data[0] == 'P' && data[1] == 'K';
    try {
        const QList<QStringList> rows = TableFile::read(bytes, QStringLiteral("f.csv"), kFuzzUnpackLimit);
        checkTable(rows);
        const QByteArray written = TableFile::writeCsv(rows);
        if (!written.startsWith("\xEF\xBB\xBF") || !written.endsWith("\r\n"))
            std::abort();
        checkTable(TableFile::read(written, QStringLiteral("f.csv")));
    } catch (const TableFileException&) {
        if (!zipLike)
            std::abort();
    }

    checkTable(TableFile::readCsv(QString::fromUtf8(bytes)));
    if (const auto date = TableFile::excelSerialToDate(QString::fromLatin1(bytes.left(40)))) {
        if (date->date() < QDate(1899, 12, 31) || date->date() > QDate(2119, 1, 11))
            std::abort();
    }
    return 0;
}
