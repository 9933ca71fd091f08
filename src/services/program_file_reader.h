#pragma once

#include "services/program_format_exception.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

// The synchronous half of reading a programme file (".vtprog"): the magic
// line, the header and the table of the media files that follow it, checked
// against the file's length before a single media byte is copied; the
// rewriting of the file references of the programme once the media are
// copied; and the chunked copy itself. Needs nothing but Qt Core and
// nlohmann, so that it can be fuzzed on its own.
//
// The file: the magic line (28 bytes), the header length H (8 bytes, big
// endian), H bytes of compact UTF-8 JSON, then each file of the header's
// "files" list, back to back, each exactly its "size" bytes long.
class ProgramFileReader {
public:
    using Json = nlohmann::ordered_json;

    static constexpr char kMagic[] = "VORLANE-TAMBLORIN-PROGRAMME\n";
    static constexpr qint64 kMagicLength = 28;
    static constexpr qint64 kPreambleLength = 36;  // magic line and header length
    static constexpr qint64 kMaxHeaderLength = 64LL * 1024 * 1024;
    static constexpr const char* kFormatName = "vorlane-tamblorin-programme";
    static constexpr int kFormatVersion = 1;
    // Deeper JSON than any programme needs; nesting beyond it would only
    // exhaust the stack of the recursive JSON copies and writers.
    static constexpr int kMaxNesting = 512;
    // Keys of one object. The largest a programme holds are the file maps of
    // a legal board (one key per document) and of a birthdays list (one per
    // photo): tens of thousands fit with room to spare.
    static constexpr std::size_t kMaxObjectKeys = 100000;
    // Values (objects, lists, texts, numbers...) of a header. A birthdays
    // list of 150,000 people holds some 1.2 million; each value costs tens
    // of bytes once read whatever its text length, so this keeps a header of
    // 64 MiB of empty lists from taking gigabytes.
    static constexpr std::size_t kMaxHeaderValues = 3000000;
    // Largest block read or written at once by copyRange().
    static constexpr qint64 kChunkSize = 1024 * 1024;
    // Longest file name kept in a legal board's file map, in UTF-8 bytes.
    static constexpr qsizetype kMaxFileNameBytes = 255;
    static constexpr const char* kReferencePrefix = "vtfile:";

    static constexpr const char* kNotAProgrammeMessage =
        "Ce fichier n'est pas un programme exporté par l'appli Vorlane Tamblorin.";
    static constexpr const char* kUnreadableHeaderMessage = "Fichier de programme abîmé (description illisible).";
    static constexpr const char* kNewerVersionMessage =
        "Ce programme vient d'une version plus récente de l'appli : mettez d'abord l'appli à jour.";
    static constexpr const char* kNoProgrammeMessage = "Fichier de programme abîmé (programme absent).";
    static constexpr const char* kMissingMediaMessage = "Fichier de programme incomplet (photo ou vidéo manquante).";

    // One media file of a programme file.
    struct Entry {
        QString id;         // "f0", "f1"... as written (any text is taken)
        QString extension;  // ".jpg", or empty
        qint64 offset = 0;  // of its first byte in the programme file
        qint64 size = 0;
    };

    // What read() finds: the programme object as stored in the file (file
    // references not yet resolved) and its media files, in file order. Every
    // entry lies wholly inside the file.
    struct Contents {
        Json program;
        QList<Entry> files;
    };

    // Whether a header the writer made (the whole JSON object and the length
    // of its text) stays within what read() accepts: its length, nesting,
    // keys per object and values, counted as read() counts them.
    static bool withinBounds(const Json& header, qint64 textLength);

    // Reads the header of the programme file open on `device` (positioned
    // reads from offset 0; `length` is the file's length) and checks the file
    // table against `length`. Throws ProgramFormatException with the message
    // of the first fault; a read failure counts as missing bytes.
    static Contents read(QIODevice& device, qint64 length);

    // ".jpeg" for "scan.JPEG": a dot and 1 to 8 ASCII letters or digits ending
    // the name's last path segment, in lower case; otherwise empty.
    static QString extensionOf(const QString& name);

    // A plain file name: 1 to 255 UTF-8 bytes, no "/" or "\\", no control
    // character, neither "." nor ".."; any letters, accents and spaces.
    static bool isPlainFileName(const QString& name);

    // The file ids that resolveReferences() keeps a reference to: only those
    // files are worth copying.
    static QSet<QString> referencedIds(const Json& program);

    // Rewrites the file references of `program` (an object) to the copied
    // files' paths (file id -> path): "vtfile:<id>" of a copied id becomes its
    // path, any other value drops its key. Visits "_localFilePath",
    // "_meetingRoomBgImagePath" and the values of "_legalFiles" of each item
    // object, and the overlay's "logoLocalPath"; a "_legalFiles" entry whose
    // name is not a plain file name is dropped too. Each item object gets a
    // new id. Returns the number of item objects.
    static int resolveReferences(Json& program, const QHash<QString, QString>& copied);

    enum class CopyResult { copied, sourceEnded, writeFailed };
    // Copies `count` bytes from the current position of `from` to `to`, in
    // blocks of at most kChunkSize. sourceEnded when a read gives nothing (or
    // fails) before `count` bytes are copied.
    static CopyResult copyRange(QIODevice& from, QIODevice& to, qint64 count);

private:
    static bool readExactly(QIODevice& device, char* data, qint64 count);
    static bool startsWith(const QByteArray& bytes, const char* prefix, qsizetype prefixLength);
    static Json parseHeader(QIODevice& device, qint64 length, qint64& dataOffset);
    static QList<Entry> fileTable(const Json& files, qint64 offset, qint64 length);
};
