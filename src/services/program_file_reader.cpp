#include "services/program_file_reader.h"

#include <QUuid>
#include <QtEndian>

#include <algorithm>
#include <limits>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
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

// The first reading of a header: checks its nesting, the keys of each object
// and its number of values against the reader's bounds, and notes the size of
// each object and list in the order they open, without making any value.
class HeaderShape {
public:
    using Reader = ProgramFileReader;

    bool null() { return value(); }
    bool boolean(bool) { return value(); }
    bool number_integer(Json::number_integer_t) { return value(); }
    bool number_unsigned(Json::number_unsigned_t) { return value(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return value(); }
    bool string(Json::string_t&) { return value(); }
    bool binary(Json::binary_t&) { return false; }
    bool start_object(std::size_t) { return open(true); }
    bool key(Json::string_t&) { return ++sizes_[open_.back().size] <= Reader::kMaxObjectKeys || refuse(); }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(false); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    // The whole text was read and stayed within the bounds.
    bool ok() const { return !refused_ && open_.empty() && values_ > 0; }
    // Keys of each object and elements of each list, in opening order.
    const std::vector<std::size_t>& sizes() const { return sizes_; }

private:
    struct Open {
        std::size_t size;  // index into sizes_
        bool object;
    };

    bool refuse()
    {
        refused_ = true;
        return false;
    }
    // One more value: an element of the open list, or the value of the key
    // just counted in the open object.
    bool value()
    {
        if (++values_ > Reader::kMaxHeaderValues)
            return refuse();
        if (!open_.empty() && !open_.back().object)
            ++sizes_[open_.back().size];
        return true;
    }
    bool open(bool object)
    {
        if (!value() || open_.size() >= std::size_t(Reader::kMaxNesting))
            return refuse();
        open_.push_back(Open{sizes_.size(), object});
        sizes_.push_back(0);
        return true;
    }
    bool close()
    {
        open_.pop_back();
        return true;
    }

    std::size_t values_ = 0;
    std::vector<std::size_t> sizes_;
    std::vector<Open> open_;
    bool refused_ = false;
};

// The second reading: makes the values of a header that HeaderShape passed,
// each object and list reserved at the size it noted. Its time grows with the
// text alone: a key is looked up in an index once its object is large, where
// the library's own reader compares it with every key before it.
class HeaderBuilder {
public:
    explicit HeaderBuilder(const std::vector<std::size_t>& sizes) : sizes_(sizes) {}

    bool null() { return place(Json(nullptr)) != nullptr; }
    bool boolean(bool value) { return place(Json(value)) != nullptr; }
    bool number_integer(Json::number_integer_t value) { return place(Json(value)) != nullptr; }
    bool number_unsigned(Json::number_unsigned_t value) { return place(Json(value)) != nullptr; }
    bool number_float(Json::number_float_t value, const Json::string_t&) { return place(Json(value)) != nullptr; }
    // The reader hands over its own text, which it clears before the next one.
    bool string(Json::string_t& value) { return place(Json(std::move(value))) != nullptr; }
    bool binary(Json::binary_t&) { return false; }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& key)
    {
        Open& top = open_.back();
        auto& members = top.value->get_ref<Json::object_t&>();
        // A key given twice keeps its first place and takes the later value,
        // as with the library's own reader.
        if (Json* existing = find(top, members, key)) {
            pending_ = existing;
            return true;
        }
        // Pointers into the members must stay valid: never grow past the
        // reserved size (which moves them).
        if (members.size() == members.capacity())
            return false;
        members.emplace_back(std::move(key), nullptr);
        if (top.index)
            top.index->emplace(members.back().first, members.size() - 1);
        pending_ = &members.back().second;
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    Json take() { return std::move(root_); }

private:
    // From this many keys on, an object's keys are found through an index.
    static constexpr std::size_t kIndexedFrom = 16;

    struct Open {
        Json* value;
        // Key -> position, for a large object (views of its own keys).
        std::unique_ptr<std::unordered_map<std::string_view, std::size_t>> index;
    };

    static Json* find(Open& top, Json::object_t& members, const std::string& key)
    {
        if (top.index) {
            const auto found = top.index->find(key);
            return found == top.index->end() ? nullptr : &(members.begin() + std::ptrdiff_t(found->second))->second;
        }
        for (auto& [name, value] : members) {
            if (name == key)
                return &value;
        }
        if (members.size() >= kIndexedFrom) {
            top.index = std::make_unique<std::unordered_map<std::string_view, std::size_t>>();
            top.index->reserve(members.capacity());
            for (std::size_t i = 0; i < members.size(); ++i)
                top.index->emplace((members.begin() + std::ptrdiff_t(i))->first, i);
        }
        return nullptr;
    }

    // Puts `value` where the text has it; null when it does not fit.
    Json* place(Json&& value)
    {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Json& top = *open_.back().value;
        if (top.is_object()) {
            *pending_ = std::move(value);
            return pending_;
        }
        auto& elements = top.get_ref<Json::array_t&>();
        if (elements.size() == elements.capacity())
            return nullptr;
        elements.push_back(std::move(value));
        return &elements.back();
    }

    // Puts an empty object or list where the text has it, reserved at its
    // noted size, and fills it next.
    bool open(Json&& empty)
    {
        Json* container = place(std::move(empty));
        if (!container || next_ >= sizes_.size())
            return false;
        const std::size_t size = sizes_[next_++];
        if (container->is_object())
            container->get_ref<Json::object_t&>().reserve(size);
        else
            container->get_ref<Json::array_t&>().reserve(size);
        open_.push_back(Open{container, {}});
        return true;
    }

    bool close()
    {
        open_.pop_back();
        return true;
    }

    const std::vector<std::size_t>& sizes_;
    std::size_t next_ = 0;
    std::vector<Open> open_;
    Json* pending_ = nullptr;
    Json root_;
};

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
    if (startsWith(header, "\xEF\xBB\xBF", 3))
        fail(kUnreadableHeaderMessage);
    // A first reading only checks and measures (no value is made), so that
    // a header past the bounds costs neither memory nor time; the second
    // makes the values, each container at its final size.
    HeaderShape shape;
    if (!Json::sax_parse(header.cbegin(), header.cend(), &shape) || !shape.ok())
        fail(kUnreadableHeaderMessage);
    HeaderBuilder builder(shape.sizes());
    if (!Json::sax_parse(header.cbegin(), header.cend(), &builder))
        fail(kUnreadableHeaderMessage);
    return builder.take();
}

bool ProgramFileReader::withinBounds(const Json& header, qint64 textLength)
{
    if (textLength <= 0 || textLength > kMaxHeaderLength)
        return false;
    std::size_t values = 0;
    // Depth-first, at most kMaxNesting levels down.
    const auto walk = [&values](const auto& self, const Json& value, int depth) -> bool {
        if (++values > kMaxHeaderValues)
            return false;
        if (!value.is_structured())
            return true;
        if (depth >= kMaxNesting || (value.is_object() && value.size() > kMaxObjectKeys))
            return false;
        for (const Json& element : value) {
            if (!self(self, element, depth + 1))
                return false;
        }
        return true;
    };
    return walk(walk, header, 0);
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
                // Names are distinct in the map read: appended as they come
                // (a look-up per name would cost the square of their number).
                Json::object_t kept;
                kept.reserve(legal->size());
                for (const auto& [name, value] : legal->items()) {
                    if (!isPlainFileName(QString::fromStdString(name)))
                        continue;
                    if (auto path = target(value))
                        kept.emplace_back(name, std::move(*path));
                }
                *legal = Json(std::move(kept));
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
