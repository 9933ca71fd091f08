#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <map>
#include <optional>
#include <stdexcept>

// A spreadsheet that cannot be read. what() is the French message shown to
// the operator.
class TableFileException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// Reader and writer of the table files of the birthdays list: Office Open
// XML spreadsheets (".xlsx", read with our own small ZIP reader) and comma-,
// semicolon- or tab-separated text. A table is a list of rows, a row a list
// of trimmed cell texts; rows whose cells are all empty are never produced.
class TableFile {
public:
    static constexpr const char* kUnreadableMessage = "Fichier Excel illisible";
    static constexpr const char* kNoSheetMessage = "Feuille introuvable dans le fichier Excel";

    // Most bytes unpacked from one spreadsheet, all the parts read together.
    // A hostile archive (a "zip bomb") stops here instead of filling memory.
    static constexpr qint64 kMaxUnpackedBytes = 64LL * 1024 * 1024;
    // Most columns of a worksheet row (Excel's own limit, column XFD).
    static constexpr int kMaxColumns = 16384;
    // Most cells of a table read from a spreadsheet, empty filler cells
    // included.
    static constexpr qint64 kMaxSheetCells = 4LL * 1024 * 1024;

    // The table held in a file's bytes. A name ending with ".xlsx" (any case),
    // or more than 4 bytes starting with "PK", is read as a spreadsheet;
    // anything else as separated text. Throws TableFileException when a
    // spreadsheet cannot be read; text never fails.
    // maxUnpackedBytes lowers the unpacking bound (tests, fuzzing).
    static QList<QStringList> read(const QByteArray& bytes, const QString& fileName,
                                   qint64 maxUnpackedBytes = kMaxUnpackedBytes);

    // The table of a separated text: ";", "," or tab, whichever occurs most in
    // the first non-blank line (ties: ";" then ","); double quotes enclose
    // cells, a doubled quote inside stands for one.
    static QList<QStringList> readCsv(const QString& text);

    // UTF-8 with a byte order mark, cells joined by ";", each row ended by
    // CR LF; cells holding ";", a double quote, CR or LF are quoted.
    static QByteArray writeCsv(const QList<QStringList>& rows);

    // Writes writeCsv(rows) to a file through QSaveFile: a failed write leaves
    // the earlier file intact. Throws TableFileException on failure.
    static void writeCsvFile(const QString& path, const QList<QStringList>& rows);

    // A cell trimmed as the readers trim it: Unicode white space (no-break
    // spaces included) and the byte order mark.
    static QString trimmedCell(QStringView text);

    // The date (UTC, at midnight) of a spreadsheet serial day number from 1 to
    // 80000 (a comma stands for the decimal point; the fraction is dropped).
    static std::optional<QDateTime> excelSerialToDate(const QString& text);

private:
    static QString decodeText(const QByteArray& bytes);
    static QList<QStringList> readXlsx(const QByteArray& bytes, qint64 maxUnpackedBytes);
    static std::map<QString, QByteArray> unzip(const QByteArray& bytes,
                                               const std::function<bool(const QString&)>& wanted,
                                               qint64 maxUnpackedBytes);
    static QString texts(QStringView xml);
    static QString unescape(QStringView text);
};
