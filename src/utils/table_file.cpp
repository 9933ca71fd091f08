#include "utils/table_file.h"

#include <QDate>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTime>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr quint32 kEndRecordSignature = 0x06054B50;
constexpr quint32 kCentralHeaderSignature = 0x02014B50;
constexpr quint32 kLocalHeaderSignature = 0x04034B50;
constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kCentralHeaderSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr qint64 kLongestComment = 65535;

[[noreturn]] void unreadable()
{
    throw TableFileException(TableFile::kUnreadableMessage);
}

// White space as trimmed from cells, and as allowed after a tag name: Unicode
// white space and the byte order mark character.
bool isBlank(QChar c)
{
    return c.isSpace() || c.unicode() == 0xFEFF;
}

QString trimmed(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.sliced(begin, end - begin).toString();
}

bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool isAsciiDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

bool isAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return isAsciiDigit(c) || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Finds a needle at or after a position, remembering its last answer so that
// repeated searches over the same stretch (many openings without a closing
// tag) stay linear.
class ForwardFinder {
public:
    ForwardFinder(QStringView text, QStringView needle) : text_(text), needle_(needle) {}

    qsizetype next(qsizetype from)
    {
        if (searched_ && from >= from_ && (found_ < 0 || from <= found_))
            return found_;
        searched_ = true;
        from_ = from;
        found_ = text_.indexOf(needle_, from);
        return found_;
    }

private:
    QStringView text_;
    QStringView needle_;
    bool searched_ = false;
    qsizetype from_ = 0;
    qsizetype found_ = -1;
};

// The value of the first attribute `name="..."` (name as a whole word, in
// double or single quotes) whose value passes `accept`, or a null view.
template <typename Accept>
QStringView attribute(QStringView attrs, QChar name, Accept accept)
{
    // Once a quote has no closing partner, later values in that quote cannot
    // close either: remembering it keeps the scan linear.
    bool unclosed[2] = {false, false};
    for (qsizetype i = 0; i + 2 < attrs.size(); ++i) {
        if (attrs[i] != name || attrs[i + 1] != u'=')
            continue;
        if (i > 0 && isWordChar(attrs[i - 1]))
            continue;
        const QChar quote = attrs[i + 2];
        if (quote != u'"' && quote != u'\'')
            continue;
        bool& noClose = unclosed[quote == u'"' ? 0 : 1];
        if (noClose)
            continue;
        const qsizetype start = i + 3;
        const qsizetype end = attrs.indexOf(quote, start);
        if (end < 0) {
            noClose = true;
            continue;
        }
        const QStringView value = attrs.sliced(start, end - start);
        if (accept(value))
            return value;
    }
    return {};
}

// A cell reference: capital letters then digits ("AB12").
bool isCellReference(QStringView v)
{
    qsizetype i = 0;
    while (i < v.size() && v[i].unicode() >= 'A' && v[i].unicode() <= 'Z')
        ++i;
    if (i == 0 || i == v.size())
        return false;
    for (qsizetype j = i; j < v.size(); ++j) {
        if (!isAsciiDigit(v[j]))
            return false;
    }
    return true;
}

bool isLetterRun(QStringView v)
{
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), isAsciiLetter);
}

// Column index (A = 0) of a cell reference.
int columnIndex(QStringView ref)
{
    qint64 column = 0;
    for (QChar c : ref) {
        if (c.unicode() < 'A' || c.unicode() > 'Z')
            break;
        column = column * 26 + (c.unicode() - 'A' + 1);
        if (column > TableFile::kMaxColumns)
            unreadable();
    }
    return int(column - 1);
}

// The content of the first <v>…</v>, or a null view.
QStringView cellValue(QStringView inner)
{
    const qsizetype open = inner.indexOf(u"<v>");
    if (open < 0)
        return {};
    const qsizetype close = inner.indexOf(u"</v>", open + 3);
    if (close < 0)
        return {};
    return inner.sliced(open + 3, close - open - 3);
}

// "xl/worksheets/sheet<digits>.xml": the digits, or a null view.
QStringView worksheetNumber(QStringView name)
{
    static constexpr QStringView prefix = u"xl/worksheets/sheet";
    static constexpr QStringView suffix = u".xml";
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return {};
    const QStringView digits = name.sliced(prefix.size(), name.size() - prefix.size() - suffix.size());
    if (digits.isEmpty() || !std::all_of(digits.begin(), digits.end(), isAsciiDigit))
        return {};
    return digits;
}

// Compares two runs of decimal digits as numbers, whatever their length.
int compareNumbers(QStringView a, QStringView b)
{
    auto strip = [](QStringView v) {
        qsizetype i = 0;
        while (i + 1 < v.size() && v[i] == u'0')
            ++i;
        return v.sliced(i);
    };
    a = strip(a);
    b = strip(b);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

quint16 u16(const uchar* d, qint64 at)
{
    return quint16(d[at] | (d[at + 1] << 8));
}

quint32 u32(const uchar* d, qint64 at)
{
    return quint32(d[at]) | (quint32(d[at + 1]) << 8) | (quint32(d[at + 2]) << 16) |
           (quint32(d[at + 3]) << 24);
}

// A raw deflate stream (no zlib or gzip wrapper, 32 KiB window), of at most
// `budget` bytes once unpacked.
QByteArray inflateRaw(const uchar* data, qint64 size, qint64 budget)
{
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        unreadable();
    struct End {
        z_stream* s;
        ~End() { inflateEnd(s); }
    } end{&stream};

    stream.next_in = const_cast<Bytef*>(data);
    stream.avail_in = uInt(size);  // at most 0xFFFFFFFF: read from a 32-bit field
    QByteArray out;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
        stream.avail_out = uInt(chunk.size());
        const int rc = inflate(&stream, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END)
            unreadable();  // damaged data, or input ended before the stream did
        const qint64 produced = qint64(chunk.size()) - stream.avail_out;
        const qint64 needed = qint64(out.size()) + produced;
        if (needed > budget)
            unreadable();
        if (needed > out.capacity()) {
            // Grow by doubling, but never beyond the budget.
            out.reserve(std::min(budget, std::max(needed, 2 * qint64(out.capacity()))));
        }
        out.append(chunk.data(), produced);
        if (rc == Z_STREAM_END)
            return out;
    }
}

}  // namespace

QList<QStringList> TableFile::read(const QByteArray& bytes, const QString& fileName,
                                   qint64 maxUnpackedBytes)
{
    const bool zipMagic = bytes.size() > 4 && bytes[0] == 'P' && bytes[1] == 'K';
    if (fileName.toLower().endsWith(QLatin1String(".xlsx")) || zipMagic)
        return readXlsx(bytes, maxUnpackedBytes);
    return readCsv(decodeText(bytes));
}

QString TableFile::decodeText(const QByteArray& bytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qsizetype n = bytes.size();
    if (n >= 2 && ((d[0] == 0xFF && d[1] == 0xFE) || (d[0] == 0xFE && d[1] == 0xFF))) {
        const bool littleEndian = d[0] == 0xFF;
        const qsizetype units = (n - 2) / 2;
        QString text(units, Qt::Uninitialized);
        QChar* out = text.data();
        for (qsizetype i = 0; i < units; ++i) {
            const uchar first = d[2 + 2 * i];
            const uchar second = d[3 + 2 * i];
            out[i] = QChar(char16_t(littleEndian ? (first | (second << 8)) : ((first << 8) | second)));
        }
        return text;
    }
    const qsizetype skip = (n >= 3 && d[0] == 0xEF && d[1] == 0xBB && d[2] == 0xBF) ? 3 : 0;
    const QByteArrayView rest(bytes.constData() + skip, n - skip);
    QStringDecoder strict(QStringConverter::Utf8,
                          QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = strict.decode(rest);
    if (!strict.hasError())
        return text;
    return QString::fromLatin1(rest);
}

QList<QStringList> TableFile::readCsv(const QString& text)
{
    const QStringView all(text);

    // The separator is chosen on the first non-blank line.
    QStringView first;
    for (qsizetype start = 0; start <= all.size();) {
        qsizetype lf = all.indexOf(u'\n', start);
        const qsizetype end = lf < 0 ? all.size() : lf;
        QStringView line = all.sliced(start, end - start);
        if (lf >= 0 && line.endsWith(u'\r'))
            line.chop(1);
        if (!trimmed(line).isEmpty()) {
            first = line;
            break;
        }
        if (lf < 0)
            break;
        start = lf + 1;
    }
    const qsizetype semicolons = first.count(u';');
    const qsizetype commas = first.count(u',');
    const qsizetype tabs = first.count(u'\t');
    QChar separator = u';';
    if (commas > semicolons && commas >= tabs)
        separator = u',';
    else if (tabs > semicolons && tabs > commas)
        separator = u'\t';

    QList<QStringList> table;
    QStringList row;
    QString cell;
    bool inQuotes = false;
    auto endCell = [&] {
        row.append(trimmed(cell));
        cell.resize(0);
    };
    auto endRow = [&] {
        if (std::any_of(row.cbegin(), row.cend(), [](const QString& c) { return !c.isEmpty(); }))
            table.append(row);
        row.clear();
    };

    const qsizetype n = all.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = all[i];
        if (inQuotes) {
            if (c == u'"') {
                if (i + 1 < n && all[i + 1] == u'"') {
                    cell.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                }
            } else {
                cell.append(c);
            }
        } else if (c == u'"') {
            inQuotes = true;
        } else if (c == separator) {
            endCell();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < n && all[i + 1] == u'\n')
                ++i;
            endCell();
            endRow();
        } else {
            cell.append(c);
        }
    }
    endCell();
    endRow();
    return table;
}

QByteArray TableFile::writeCsv(const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text.append(u';');
            const QString& cell = row[i];
            const bool quote = cell.contains(u';') || cell.contains(u'"') || cell.contains(u'\r') ||
                               cell.contains(u'\n');
            if (quote) {
                QString escaped = cell;
                escaped.replace(QChar(u'"'), QStringLiteral("\"\""));
                text.append(u'"').append(escaped).append(u'"');
            } else {
                text.append(cell);
            }
        }
        text.append(u"\r\n");
    }
    if (rows.isEmpty())
        text.append(u"\r\n");
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

void TableFile::writeCsvFile(const QString& path, const QList<QStringList>& rows)
{
    const QByteArray bytes = writeCsv(rows);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw TableFileException("Écriture du fichier impossible");
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        throw TableFileException("Écriture du fichier impossible");
    }
    if (!file.commit())
        throw TableFileException("Écriture du fichier impossible");
}

QString TableFile::trimmedCell(QStringView text)
{
    return trimmed(text);
}

std::optional<QDateTime> TableFile::excelSerialToDate(const QString& text)
{
    QString number = trimmed(text);
    number.replace(u',', u'.');
    bool ok = false;
    const double n = number.toDouble(&ok);
    if (!ok || std::isnan(n) || n < 1 || n > 80000)
        return std::nullopt;
    const QDate date = QDate(1899, 12, 30).addDays(qint64(std::floor(n)));
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

std::map<QString, QByteArray> TableFile::unzip(const QByteArray& bytes,
                                               const std::function<bool(const QString&)>& wanted,
                                               qint64 maxUnpackedBytes)
{
    const auto* d = reinterpret_cast<const uchar*>(bytes.constData());
    const qint64 length = bytes.size();

    // End record: the signature nearest the end, within the longest comment.
    qint64 endRecord = -1;
    const qint64 lowest = std::max<qint64>(0, length - kEndRecordSize - kLongestComment);
    for (qint64 at = length - kEndRecordSize; at >= lowest; --at) {
        if (u32(d, at) == kEndRecordSignature) {
            endRecord = at;
            break;
        }
    }
    if (endRecord < 0)
        unreadable();
    const int entries = u16(d, endRecord + 10);
    qint64 at = u32(d, endRecord + 16);

    // All positions are 64-bit sums of 16- and 32-bit fields: no overflow.
    std::map<QString, QByteArray> found;
    qint64 unpacked = 0;
    for (int i = 0; i < entries && at + kCentralHeaderSize <= length; ++i) {
        if (u32(d, at) != kCentralHeaderSignature)
            break;
        const int method = u16(d, at + 10);
        const qint64 compressedSize = u32(d, at + 20);
        const qint64 nameLength = u16(d, at + 28);
        const qint64 extraLength = u16(d, at + 30);
        const qint64 commentLength = u16(d, at + 32);
        const qint64 localHeader = u32(d, at + 42);
        if (at + kCentralHeaderSize + nameLength > length)
            unreadable();
        const QString name = QString::fromUtf8(
            reinterpret_cast<const char*>(d + at + kCentralHeaderSize), nameLength);
        at += kCentralHeaderSize + nameLength + extraLength + commentLength;

        if (!wanted(name))
            continue;
        if (localHeader + 4 > length)
            unreadable();
        if (u32(d, localHeader) != kLocalHeaderSignature)
            continue;
        if (localHeader + kLocalHeaderSize > length)
            unreadable();
        const qint64 dataStart =
            localHeader + kLocalHeaderSize + u16(d, localHeader + 26) + u16(d, localHeader + 28);
        if (dataStart + compressedSize > length)
            unreadable();
        QByteArray content;
        if (method == 0) {
            if (unpacked + compressedSize > maxUnpackedBytes)
                unreadable();
            content = bytes.mid(dataStart, compressedSize);
        } else if (method == 8) {
            content = inflateRaw(d + dataStart, compressedSize, maxUnpackedBytes - unpacked);
        } else {
            continue;
        }
        unpacked += content.size();
        found[name] = std::move(content);
    }
    return found;
}

QList<QStringList> TableFile::readXlsx(const QByteArray& bytes, qint64 maxUnpackedBytes)
{
    static const QString sharedStringsName = QStringLiteral("xl/sharedStrings.xml");
    const std::map<QString, QByteArray> parts = unzip(
        bytes,
        [](const QString& name) {
            return name == sharedStringsName || !worksheetNumber(name).isNull();
        },
        maxUnpackedBytes);

    const QByteArray* sheet = nullptr;
    QStringView sheetNumber;
    for (const auto& [name, content] : parts) {
        const QStringView number = worksheetNumber(name);
        if (number.isNull())
            continue;
        if (!sheet || compareNumbers(number, sheetNumber) < 0) {
            sheet = &content;
            sheetNumber = number;
        }
    }
    if (!sheet)
        throw TableFileException(kNoSheetMessage);

    QStringList shared;
    if (auto it = parts.find(sharedStringsName); it != parts.end()) {
        const QString xml = QString::fromUtf8(it->second);
        const QStringView view(xml);
        qsizetype pos = 0;
        for (;;) {
            const qsizetype open = view.indexOf(u"<si>", pos);
            if (open < 0)
                break;
            const qsizetype close = view.indexOf(u"</si>", open + 4);
            if (close < 0)
                break;
            shared.append(texts(view.sliced(open + 4, close - open - 4)));
            pos = close + 5;
        }
    }

    const QString xml = QString::fromUtf8(*sheet);
    const QStringView view(xml);
    QList<QStringList> table;
    qint64 cells = 0;
    qsizetype pos = 0;
    for (;;) {
        // <row ...> … </row>
        const qsizetype open = view.indexOf(u"<row", pos);
        if (open < 0)
            break;
        const qsizetype openEnd = view.indexOf(u'>', open + 4);
        if (openEnd < 0)
            break;
        const qsizetype close = view.indexOf(u"</row>", openEnd + 1);
        if (close < 0)
            break;
        const QStringView content = view.sliced(openEnd + 1, close - openEnd - 1);
        pos = close + 6;

        QStringList row;
        ForwardFinder tagEnd(content, u">");
        ForwardFinder cellEnd(content, u"</c>");
        qsizetype at = 0;
        for (;;) {
            // <c attrs/> or <c attrs>inner</c>
            const qsizetype c = content.indexOf(u"<c", at);
            if (c < 0)
                break;
            if (c + 2 >= content.size() || !isBlank(content[c + 2])) {
                at = c + 1;
                continue;
            }
            const qsizetype attrStart = c + 3;
            const qsizetype gt = tagEnd.next(attrStart);
            if (gt < 0)
                break;
            QStringView attrs;
            QStringView inner;
            if (gt - 1 >= attrStart && content[gt - 1] == u'/') {
                attrs = content.sliced(attrStart, gt - 1 - attrStart);
                at = gt + 1;
            } else {
                const qsizetype end = cellEnd.next(gt + 1);
                if (end < 0) {
                    at = c + 1;
                    continue;
                }
                attrs = content.sliced(attrStart, gt - attrStart);
                inner = content.sliced(gt + 1, end - gt - 1);
                at = end + 4;
            }

            const QStringView ref = attribute(attrs, u'r', isCellReference);
            const qsizetype column = ref.isNull() ? row.size() : columnIndex(ref);
            const QStringView type = attribute(attrs, u't', isLetterRun);
            const QStringView value = cellValue(inner);

            QString text;
            if (type == u"s" && !value.isNull()) {
                bool ok = false;
                const qint64 index = value.trimmed().toLongLong(&ok);
                if (ok && index >= 0 && index < shared.size())
                    text = shared[index];
            } else if (type == u"inlineStr") {
                text = texts(inner);
            } else if (!value.isNull()) {
                text = unescape(value);
            }
            text = trimmed(text);

            if (cells + std::max(column + 1, row.size()) > kMaxSheetCells)
                unreadable();
            if (row.size() < column)
                row.resize(column);
            if (row.size() == column)
                row.append(text);
            else
                row[column] = text;
        }
        if (std::any_of(row.cbegin(), row.cend(), [](const QString& s) { return !s.isEmpty(); })) {
            cells += row.size();
            table.append(row);
        }
    }
    return table;
}

QString TableFile::texts(QStringView xml)
{
    // Every <t>…</t> or <t attrs>…</t>, joined.
    QString joined;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype open = xml.indexOf(u"<t", pos);
        if (open < 0)
            break;
        const qsizetype next = open + 2;
        qsizetype contentStart;
        if (next < xml.size() && xml[next] == u'>') {
            contentStart = next + 1;
        } else if (next < xml.size() && isBlank(xml[next])) {
            const qsizetype gt = xml.indexOf(u'>', next + 1);
            if (gt < 0)
                break;
            contentStart = gt + 1;
        } else {
            pos = open + 1;
            continue;
        }
        const qsizetype close = xml.indexOf(u"</t>", contentStart);
        if (close < 0)
            break;
        joined.append(xml.sliced(contentStart, close - contentStart));
        pos = close + 4;
    }
    return unescape(joined);
}

QString TableFile::unescape(QStringView text)
{
    // Numeric references first, in one pass; then the named entities, "&amp;"
    // last.
    if (!text.contains(u'&'))
        return text.toString();
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (text[i] == u'&' && i + 1 < n && text[i + 1] == u'#') {
            qsizetype j = i + 2;
            const bool hex = j < n && text[j] == u'x';
            if (hex)
                ++j;
            const qsizetype digitsStart = j;
            while (j < n && isHexDigit(text[j]))
                ++j;
            if (j > digitsStart && j < n && text[j] == u';') {
                char32_t code = 0;
                for (qsizetype k = digitsStart; k < j; ++k) {
                    const char16_t u = text[k].unicode();
                    int digit;
                    if (u >= '0' && u <= '9')
                        digit = u - '0';
                    else if (!hex)
                        unreadable();  // letters in a decimal reference
                    else
                        digit = (u | 0x20) - 'a' + 10;
                    code = code * (hex ? 16 : 10) + char32_t(digit);
                    if (code > 0x10FFFF)
                        unreadable();  // beyond the Unicode range
                }
                if (code >= 0x10000) {
                    const char32_t v = code - 0x10000;
                    out.append(QChar(char16_t(0xD800 + (v >> 10))));
                    out.append(QChar(char16_t(0xDC00 + (v & 0x3FF))));
                } else {
                    out.append(QChar(char16_t(code)));
                }
                i = j + 1;
                continue;
            }
        }
        out.append(text[i]);
        ++i;
    }
    out.replace(QLatin1String("&lt;"), QLatin1String("<"));
    out.replace(QLatin1String("&gt;"), QLatin1String(">"));
    out.replace(QLatin1String("&quot;"), QLatin1String("\""));
    out.replace(QLatin1String("&apos;"), QLatin1String("'"));
    out.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return out;
}
