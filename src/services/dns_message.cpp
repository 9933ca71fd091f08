#include "services/dns_message.h"

#include <QHash>

#include <stdexcept>

namespace {

constexpr int maxNameLength = 255;  // wire bytes of a whole name, final zero included
constexpr int maxLabelLength = 63;
constexpr int maxPointerHops = 64;
constexpr int headerLength = 12;

// ---- encoding --------------------------------------------------------------

class Writer {
public:
    void u8(quint8 value) { out_.append(char(value)); }
    void u16(quint16 value)
    {
        u8(quint8(value >> 8));
        u8(quint8(value));
    }
    void u32(quint32 value)
    {
        u16(quint16(value >> 16));
        u16(quint16(value));
    }
    void bytes(const QByteArray& data) { out_.append(data); }

    // Writes a name, pointing at an earlier copy of its longest known suffix.
    void name(const DnsName& labels)
    {
        int length = 1;
        for (const QByteArray& label : labels) {
            if (label.isEmpty() || label.size() > maxLabelLength)
                throw std::invalid_argument("invalid DNS label");
            length += 1 + int(label.size());
        }
        if (length > maxNameLength)
            throw std::invalid_argument("DNS name too long");

        for (qsizetype i = 0; i < labels.size(); ++i) {
            const QByteArray key = suffixKey(labels, i);
            const auto known = offsets_.constFind(key);
            if (known != offsets_.constEnd()) {
                u16(quint16(0xC000 | *known));
                return;
            }
            if (out_.size() < 0x4000)
                offsets_.insert(key, int(out_.size()));
            u8(quint8(labels[i].size()));
            bytes(labels[i]);
        }
        u8(0);
    }

    int size() const { return int(out_.size()); }
    // Overwrites two bytes written earlier (a record's data length).
    void patch16(int at, quint16 value)
    {
        out_[at] = char(value >> 8);
        out_[at + 1] = char(value);
    }
    QByteArray take() { return std::move(out_); }

private:
    static QByteArray suffixKey(const DnsName& labels, qsizetype from)
    {
        QByteArray key;
        for (qsizetype i = from; i < labels.size(); ++i) {
            key.append(char(labels[i].size()));
            key.append(labels[i]);
        }
        return key;
    }

    QByteArray out_;
    QHash<QByteArray, int> offsets_;
};

void writeRecord(Writer& writer, const DnsResourceRecord& record)
{
    writer.name(record.name);
    writer.u16(record.type);
    writer.u16(quint16((record.klass & 0x7FFF) | (record.cacheFlush ? 0x8000 : 0)));
    writer.u32(record.ttl);
    const int lengthAt = writer.size();
    writer.u16(0);
    const int start = writer.size();
    switch (record.type) {
    case DnsMessage::typeA:
        writer.u32(record.ipv4);
        break;
    case DnsMessage::typePtr:
        writer.name(record.target);
        break;
    case DnsMessage::typeSrv:
        writer.u16(record.priority);
        writer.u16(record.weight);
        writer.u16(record.port);
        writer.name(record.target);
        break;
    case DnsMessage::typeTxt:
        for (const QByteArray& string : record.strings) {
            if (string.size() > 255)
                throw std::invalid_argument("TXT string too long");
            writer.u8(quint8(string.size()));
            writer.bytes(string);
        }
        break;
    default:
        writer.bytes(record.rdata);
        break;
    }
    const int length = writer.size() - start;
    if (length > 0xFFFF)
        throw std::invalid_argument("record data too long");
    writer.patch16(lengthAt, quint16(length));
}

// ---- decoding --------------------------------------------------------------

class Reader {
public:
    explicit Reader(const QByteArray& data)
        : data_(reinterpret_cast<const uchar*>(data.constData())), size_(int(data.size()))
    {
    }

    int size() const { return size_; }

    bool u8(int& pos, quint8& value) const
    {
        if (pos < 0 || pos + 1 > size_)
            return false;
        value = data_[pos];
        pos += 1;
        return true;
    }
    bool u16(int& pos, quint16& value) const
    {
        if (pos < 0 || pos + 2 > size_)
            return false;
        value = quint16((data_[pos] << 8) | data_[pos + 1]);
        pos += 2;
        return true;
    }
    bool u32(int& pos, quint32& value) const
    {
        quint16 high = 0;
        quint16 low = 0;
        if (!u16(pos, high) || !u16(pos, low))
            return false;
        value = (quint32(high) << 16) | low;
        return true;
    }

    // Reads a name at `pos` and moves `pos` past its inline part. A pointer
    // must lead before the start of the run of labels it ends, so every jump
    // goes further back than the one before: no input can make this loop.
    bool name(int& pos, DnsName& out) const
    {
        out.clear();
        int p = pos;
        int segmentStart = p;
        bool jumped = false;
        int hops = 0;
        int length = 1;
        for (;;) {
            if (p < 0 || p >= size_)
                return false;
            const quint8 head = data_[p];
            if ((head & 0xC0) == 0xC0) {
                if (p + 1 >= size_)
                    return false;
                const int target = ((head & 0x3F) << 8) | data_[p + 1];
                if (target >= segmentStart || ++hops > maxPointerHops)
                    return false;
                if (!jumped) {
                    pos = p + 2;
                    jumped = true;
                }
                p = segmentStart = target;
                continue;
            }
            if ((head & 0xC0) != 0)  // reserved label types
                return false;
            if (head == 0) {
                if (!jumped)
                    pos = p + 1;
                return true;
            }
            length += 1 + head;
            if (length > maxNameLength || p + 1 + head > size_)
                return false;
            out.append(QByteArray(reinterpret_cast<const char*>(data_ + p + 1), head));
            p += 1 + head;
        }
    }

    QByteArray slice(int from, int length) const
    {
        return QByteArray(reinterpret_cast<const char*>(data_ + from), length);
    }

private:
    const uchar* data_;
    int size_;
};

// Fills the typed fields of a record from its data in [start, end); false
// when the data is not a well-formed value of the record's type.
bool readRecordData(const Reader& reader, int start, int end, DnsResourceRecord& record)
{
    int pos = start;
    switch (record.type) {
    case DnsMessage::typeA:
        return end - start == 4 && reader.u32(pos, record.ipv4);
    case DnsMessage::typePtr:
        return reader.name(pos, record.target) && pos <= end;
    case DnsMessage::typeSrv:
        return reader.u16(pos, record.priority) && reader.u16(pos, record.weight) && reader.u16(pos, record.port)
            && pos < end && reader.name(pos, record.target) && pos <= end;
    case DnsMessage::typeTxt:
        while (pos < end) {
            quint8 length = 0;
            reader.u8(pos, length);
            if (pos + length > end)
                return false;
            record.strings.append(reader.slice(pos, length));
            pos += length;
        }
        return true;
    default:
        record.rdata = reader.slice(start, end - start);
        return true;
    }
}

// Reads `count` records into `out`; false when the message is cut short or a
// record's frame (name, fixed fields, data length) is malformed.
bool readRecords(const Reader& reader, int& pos, int count, QList<DnsResourceRecord>& out)
{
    for (int i = 0; i < count; ++i) {
        DnsResourceRecord record;
        quint16 klass = 0;
        quint16 length = 0;
        if (!reader.name(pos, record.name) || !reader.u16(pos, record.type) || !reader.u16(pos, klass)
            || !reader.u32(pos, record.ttl) || !reader.u16(pos, length))
            return false;
        if (pos + length > reader.size())
            return false;
        record.klass = klass & 0x7FFF;
        record.cacheFlush = (klass & 0x8000) != 0;
        const int end = pos + length;
        if (readRecordData(reader, pos, end, record))
            out.append(std::move(record));
        pos = end;
    }
    return true;
}

}  // namespace

QByteArray DnsMessage::encode() const
{
    Writer writer;
    writer.u16(id);
    writer.u16(flags);
    for (const auto count : {questions.size(), answers.size(), authorities.size(), additionals.size()}) {
        if (count > 0xFFFF)
            throw std::invalid_argument("too many entries");
        writer.u16(quint16(count));
    }
    for (const DnsQuestion& question : questions) {
        writer.name(question.name);
        writer.u16(question.type);
        writer.u16(quint16((question.klass & 0x7FFF) | (question.unicastResponse ? 0x8000 : 0)));
    }
    for (const auto* section : {&answers, &authorities, &additionals})
        for (const DnsResourceRecord& record : *section)
            writeRecord(writer, record);
    return writer.take();
}

std::optional<DnsMessage> DnsMessage::decode(const QByteArray& datagram)
{
    const Reader reader(datagram);
    if (reader.size() < headerLength)
        return std::nullopt;
    DnsMessage message;
    int pos = 0;
    quint16 counts[4] = {};
    reader.u16(pos, message.id);
    reader.u16(pos, message.flags);
    for (quint16& count : counts)
        reader.u16(pos, count);

    // Every entry takes at least one byte, so these loops end with the data.
    for (int i = 0; i < counts[0]; ++i) {
        DnsQuestion question;
        quint16 klass = 0;
        if (!reader.name(pos, question.name) || !reader.u16(pos, question.type) || !reader.u16(pos, klass))
            return std::nullopt;
        question.klass = klass & 0x7FFF;
        question.unicastResponse = (klass & 0x8000) != 0;
        message.questions.append(std::move(question));
    }
    if (!readRecords(reader, pos, counts[1], message.answers) || !readRecords(reader, pos, counts[2], message.authorities)
        || !readRecords(reader, pos, counts[3], message.additionals))
        return std::nullopt;
    return message;
}

QString DnsMessage::nameToText(const DnsName& name)
{
    QStringList labels;
    labels.reserve(name.size());
    for (const QByteArray& label : name)
        labels.append(QString::fromUtf8(label));
    return labels.join(QLatin1Char('.'));
}

DnsName DnsMessage::nameFromText(const QString& text)
{
    QString trimmed = text;
    if (trimmed.endsWith(QLatin1Char('.')))
        trimmed.chop(1);
    DnsName name;
    if (trimmed.isEmpty())
        return name;
    for (const QString& label : trimmed.split(QLatin1Char('.')))
        name.append(label.toUtf8());
    return name;
}
