// libFuzzer target: the header and file table of programme files, the
// rewriting of their file references and the chunked copy, on any bytes.
// Built with clang by scripts/run-fuzz.sh, not by the CMake build.
#include "services/program_file_reader.h"

#include <QBuffer>
#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

using Json = ProgramFileReader::Json;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool isKnownMessage(const char* message)
{
    for (const char* known : {ProgramFileReader::kNotAProgrammeMessage, ProgramFileReader::kUnreadableHeaderMessage,
                              ProgramFileReader::kNewerVersionMessage, ProgramFileReader::kNoProgrammeMessage,
                              ProgramFileReader::kMissingMediaMessage}) {
        if (std::strcmp(message, known) == 0)
            return true;
    }
    return false;
}

// A file reference left after resolving must be one of the copies.
void checkPath(const Json& object, const char* key, const QSet<QString>& paths)
{
    const auto value = object.find(key);
    if (value != object.end())
        check(value->is_string() && paths.contains(QString::fromStdString(value->get<std::string>())));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer input(&bytes);
    input.open(QIODevice::ReadOnly);

    ProgramFileReader::Contents contents;
    try {
        contents = ProgramFileReader::read(input, qint64(size));
    } catch (const ProgramFormatException& error) {
        check(isKnownMessage(error.what()));
        return 0;
    }
    check(contents.program.is_object());

    // The header reads as the JSON library itself reads it.
    {
        quint64 headerLength = 0;
        for (int i = 0; i < 8; ++i)
            headerLength = (headerLength << 8) | data[ProgramFileReader::kMagicLength + i];
        const uint8_t* header = data + ProgramFileReader::kPreambleLength;
        const Json library = Json::parse(header, header + headerLength, nullptr, /*allow_exceptions=*/false);
        check(!library.is_discarded() && library.contains("program") && library["program"] == contents.program);
    }

    // The media lie back to back inside the file, after the header.
    qint64 next = -1;
    QHash<QString, QString> copied;
    QSet<QString> paths;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    for (const ProgramFileReader::Entry& entry : contents.files) {
        check(entry.offset > ProgramFileReader::kPreambleLength && entry.size >= 0);
        check(entry.size <= qint64(size) - entry.offset);
        check(next < 0 || entry.offset == next);
        next = entry.offset + entry.size;
        check(entry.extension.isEmpty()
              || (entry.extension.size() >= 2 && entry.extension.size() <= 9 && entry.extension.startsWith('.')
                  && entry.extension == entry.extension.toLower() && !entry.extension.contains('/')));

        const qint64 before = sink.pos();
        check(input.seek(entry.offset));
        check(ProgramFileReader::copyRange(input, sink, entry.size) == ProgramFileReader::CopyResult::copied);
        check(sink.pos() - before == entry.size);
        check(std::memcmp(sink.data().constData() + before, data + entry.offset, size_t(entry.size)) == 0);

        const QString path = QStringLiteral("/media/") + QString::number(copied.size());
        copied.insert(entry.id, path);
        paths.insert(path);
    }

    const int items = ProgramFileReader::resolveReferences(contents.program, copied);
    check(items >= 0);
    const Json& program = contents.program;
    if (const auto list = program.find("items"); list != program.end() && list->is_array()) {
        int objects = 0;
        for (const Json& item : *list) {
            if (!item.is_object())
                continue;
            ++objects;
            check(item.contains("id") && item["id"].is_string());
            checkPath(item, "_localFilePath", paths);
            checkPath(item, "_meetingRoomBgImagePath", paths);
            if (const auto legal = item.find("_legalFiles"); legal != item.end() && legal->is_object()) {
                for (const auto& [name, value] : legal->items()) {
                    check(ProgramFileReader::isPlainFileName(QString::fromStdString(name)));
                    check(value.is_string() && paths.contains(QString::fromStdString(value.get<std::string>())));
                }
            }
        }
        check(objects == items);
    } else {
        check(items == 0);
    }
    if (const auto overlay = program.find("overlay"); overlay != program.end() && overlay->is_object())
        checkPath(*overlay, "logoLocalPath", paths);

    // What was read can be written again.
    (void)program.dump();
    return 0;
}
