#include "services/program_file_reader.h"

#include "utils/json_text_walker.h"

#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

using Json = ProgramFileReader::Json;

[[noreturn]] void fail(const char* message)
{
    throw ProgramFormatException(message);
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

// A whole number at least 0 that fits a qint64, or none.
std::optional<qint64> sizeValue(const Json& value)
{
    if (value.is_number_unsigned()) {
        const auto size = value.get<std::uint64_t>();
        if (size > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(size);
    }
    if (value.is_number_integer()) {
        const auto size = value.get<std::int64_t>();
        if (size < 0)
            return std::nullopt;
        return qint64(size);
    }
    return std::nullopt;
}

}  // namespace

bool ProgramFileReader::readExactly(QIODevice& device, char* data, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const qint64 n = device.read(data + done, count - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool ProgramFileReader::startsWith(const QByteArray& bytes, const char* prefix, qsizetype prefixLength)
{
    return bytes.size() >= prefixLength && std::equal(prefix, prefix + prefixLength, bytes.constData());
}

// Counts the nesting of arrays and objects outside strings, without parsing.
bool ProgramFileReader::nestingWithin(const QByteArray& json, int maxDepth)
{
    int depth = 0;
    JsonTextWalker walker;
    for (const char c : json) {
        if (!walker.structural(c))
            continue;
        if (c == '[' || c == '{') {
            if (++depth > maxDepth)
                return false;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

Json ProgramFileReader::parseHeader(QIODevice& device, qint64 length, qint64& dataOffset)
{
    if (!device.seek(0))
        fail(kNotAProgrammeMessage);
    QByteArray preamble(kPreambleLength, Qt::Uninitialized);
    if (!readExactly(device, preamble.data(), kPreambleLength) || !startsWith(preamble, kMagic, kMagicLength))
        fail(kNotAProgrammeMessage);

    // Unsigned, so that a length with the top bit set is simply too large.
    const auto headerLength = qFromBigEndian<quint64>(preamble.constData() + kMagicLength);
    if (headerLength == 0 || headerLength > quint64(kMaxHeaderLength)
        || qint64(headerLength) > length - kPreambleLength)
        fail(kUnreadableHeaderMessage);

    dataOffset = kPreambleLength + qint64(headerLength);

    QByteArray header(qsizetype(headerLength), Qt::Uninitialized);
    if (!readExactly(device, header.data(), header.size()))
        fail(kUnreadableHeaderMessage);
    // The header is strict UTF-8 JSON: no byte order mark (which the JSON
    // parser would skip).
    if (startsWith(header, "\xEF\xBB\xBF", 3) || !nestingWithin(header, kMaxNesting))
        fail(kUnreadableHeaderMessage);
    // Keys are counted per open object as they are read: a header with an
    // object of too many keys is refused before it costs minutes. Values are
    // counted too: too many of them are refused before they cost gigabytes.
    std::vector<std::size_t> keyCounts;
    std::size_t values = 0;
    bool tooMany = false;
    const Json::parser_callback_t countKeys = [&](int, Json::parse_event_t event, Json&) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start
             || event == Json::parse_event_t::value)
            && ++values > kMaxHeaderValues) {
            tooMany = true;
            throw ProgramFormatException(kUnreadableHeaderMessage);
        }
        switch (event) {
        case Json::parse_event_t::object_start:
            keyCounts.push_back(0);
            break;
        case Json::parse_event_t::object_end:
            if (!keyCounts.empty())
                keyCounts.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!keyCounts.empty() && ++keyCounts.back() > kMaxObjectKeys) {
                tooMany = true;
                throw ProgramFormatException(kUnreadableHeaderMessage);
            }
            break;
        default:
            break;
        }
        return true;
    };
    Json document = Json::parse(header.cbegin(), header.cend(), countKeys, /*allow_exceptions=*/false);
    if (tooMany || document.is_discarded())
        fail(kUnreadableHeaderMessage);
    return document;
}

QList<ProgramFileReader::Entry> ProgramFileReader::fileTable(const Json& files, qint64 offset, qint64 length)
{
    // offset <= length throughout, so length - offset never overflows.
    QList<Entry> entries;
    for (const Json& file : files) {
        if (!file.is_object())
            continue;
        const auto id = file.find("id");
        const auto sizeField = file.find("size");
        if (id == file.end() || !id->is_string() || sizeField == file.end())
            fail(kMissingMediaMessage);
        const std::optional<qint64> size = sizeValue(*sizeField);
        if (!size || *size > length - offset)
            fail(kMissingMediaMessage);

        const auto name = file.find("name");
        const QString fileName = name != file.end() && name->is_string()
                                     ? QString::fromStdString(name->get_ref<const std::string&>())
                                     : QString();
        entries.append(Entry{QString::fromStdString(id->get_ref<const std::string&>()), extensionOf(fileName),
                             offset, *size});
        offset += *size;
    }
    return entries;
}

ProgramFileReader::Contents ProgramFileReader::read(QIODevice& device, qint64 length)
{
    qint64 dataOffset = 0;
    Json document = parseHeader(device, length, dataOffset);

    if (!document.is_object())
        fail(kNotAProgrammeMessage);
    const auto format = document.find("format");
    if (format == document.end() || !format->is_string() || format->get_ref<const std::string&>() != kFormatName)
        fail(kNotAProgrammeMessage);

    // Version 1 and anything lower are read; no version at all is not.
    const auto version = document.find("formatVersion");
    if (version == document.end() || !version->is_number_integer())
        fail(kNewerVersionMessage);
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() > std::uint64_t(kFormatVersion)
                                      : version->get<std::int64_t>() > kFormatVersion)
        fail(kNewerVersionMessage);

    const auto program = document.find("program");
    const auto files = document.find("files");
    if (program == document.end() || !program->is_object() || files == document.end() || !files->is_array())
        fail(kNoProgrammeMessage);

    return Contents{std::move(*program), fileTable(*files, dataOffset, length)};
}

QString ProgramFileReader::extensionOf(const QString& name)
{
    const qsizetype slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    const QStringView fileName = QStringView(name).mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    const QStringView letters = fileName.mid(dot + 1);
    if (letters.isEmpty() || letters.size() > 8 || !std::all_of(letters.begin(), letters.end(), isAsciiAlnum))
        return {};
    return QLatin1Char('.') + letters.toString().toLower();
}

bool ProgramFileReader::isPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.toUtf8().size() > kMaxFileNameBytes)
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) {
        return c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control;
    });
}

QSet<QString> ProgramFileReader::referencedIds(const Json& program)
{
    const std::string prefix = kReferencePrefix;
    QSet<QString> ids;
    const auto note = [&](const Json& value) {
        if (value.is_string() && value.get_ref<const std::string&>().starts_with(prefix))
            ids.insert(QString::fromStdString(value.get_ref<const std::string&>().substr(prefix.size())));
    };
    const auto noteKey = [&](const Json& object, const char* key) {
        if (const auto value = object.find(key); value != object.end())
            note(*value);
    };
    if (const auto items = program.find("items"); items != program.end() && items->is_array()) {
        for (const Json& item : *items) {
            if (!item.is_object())
                continue;
            noteKey(item, "_localFilePath");
            noteKey(item, "_meetingRoomBgImagePath");
            if (const auto legal = item.find("_legalFiles"); legal != item.end() && legal->is_object()) {
                for (const auto& [name, value] : legal->items()) {
                    if (isPlainFileName(QString::fromStdString(name)))
                        note(value);
                }
            }
        }
    }
    if (const auto overlay = program.find("overlay"); overlay != program.end() && overlay->is_object())
        noteKey(*overlay, "logoLocalPath");
    return ids;
}

int ProgramFileReader::resolveReferences(Json& program, const QHash<QString, QString>& copied)
{
    const std::string prefix = kReferencePrefix;
    const auto target = [&](const Json& value) -> std::optional<std::string> {
        if (!value.is_string())
            return std::nullopt;
        const std::string& text = value.get_ref<const std::string&>();
        if (!text.starts_with(prefix))
            return std::nullopt;
        const auto path = copied.constFind(QString::fromStdString(text.substr(prefix.size())));
        if (path == copied.constEnd())
            return std::nullopt;
        return path->toStdString();
    };
    const auto resolve = [&](Json& object, const char* key) {
        const auto value = object.find(key);
        if (value == object.end())
            return;
        if (auto path = target(*value))
            *value = std::move(*path);
        else
            object.erase(key);
    };

    int itemCount = 0;
    if (const auto items = program.find("items"); items != program.end() && items->is_array()) {
        for (Json& item : *items) {
            if (!item.is_object())
                continue;
            resolve(item, "_localFilePath");
            resolve(item, "_meetingRoomBgImagePath");
            if (const auto legal = item.find("_legalFiles"); legal != item.end() && legal->is_object()) {
                Json kept = Json::object();
                for (const auto& [name, value] : legal->items()) {
                    if (!isPlainFileName(QString::fromStdString(name)))
                        continue;
                    if (auto path = target(value))
                        kept[name] = std::move(*path);
                }
                *legal = std::move(kept);
            }
            item["id"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            ++itemCount;
        }
    }
    if (const auto overlay = program.find("overlay"); overlay != program.end() && overlay->is_object())
        resolve(*overlay, "logoLocalPath");
    return itemCount;
}

ProgramFileReader::CopyResult ProgramFileReader::copyRange(QIODevice& from, QIODevice& to, qint64 count)
{
    QByteArray buffer(qsizetype(std::min(count, kChunkSize)), Qt::Uninitialized);
    while (count > 0) {
        const qint64 n = from.read(buffer.data(), std::min<qint64>(count, buffer.size()));
        if (n <= 0)
            return CopyResult::sourceEnded;
        if (to.write(buffer.constData(), n) != n)
            return CopyResult::writeFailed;
        count -= n;
    }
    return CopyResult::copied;
}
