#pragma once

#include "models/birthday_entry.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <stdexcept>

class HttpClient;

// A birthdays list that could not be read. what() is the French message.
class BirthdayListException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reading a birthdays list from a file or a published link, and saving one.
// The reading and parsing run off the event loop.
class BirthdayListIo {
public:
    BirthdayListIo() = delete;

    // Largest list file read (a birthdays table is far smaller).
    static constexpr qint64 kMaxFileBytes = 16LL * 1024 * 1024;
    // Largest reply of a published link.
    static constexpr qint64 kMaxLinkBytes = 4LL * 1024 * 1024;
    static constexpr std::chrono::milliseconds kLinkReceiveTimeout{12000};
    // Longest fetch of a link, however the server trickles its reply.
    static constexpr std::chrono::milliseconds kLinkTotalTimeout{60000};
    static constexpr int kMaxRedirects = 5;

    static constexpr const char* kWrongExtensionMessage = "choisissez un fichier Excel (.xlsx) ou CSV";
    static constexpr const char* kLinkMessage =
        "Lien illisible : vérifiez que la feuille est publiée au format CSV (Fichier > Partager > Publier sur le Web).";
    static constexpr const char* kLinkTooLargeMessage =
        "Lien illisible : la feuille publiée dépasse 4 Mo, ce n’est pas une liste d’anniversaires.";

    // True when the whole text is one link to fetch: a lower-case "http://"
    // or "https://" and no blank.
    static bool isLink(const QString& trimmedText);

    // The people of the file at `path`, named `fileName` (which must end with
    // ".xlsx", ".csv" or ".txt", any case). Throws BirthdayListException or
    // TableFileException with the message to show, or MediaStoreException-like
    // failures of the file system as BirthdayListException.
    static QCoro::Task<QList<BirthdayEntry>> readFile(QString path, QString fileName);

    // The people of pasted lines.
    static QCoro::Task<QList<BirthdayEntry>> readText(QString text);

    // The people of a sheet published as CSV: one GET through `client`
    // (redirects followed, never from https to http; statuses 200–299 only),
    // the reply read as UTF-8. Throws BirthdayListException with kLinkMessage,
    // or kLinkTooLargeMessage past kMaxLinkBytes.
    static QCoro::Task<QList<BirthdayEntry>> fetchLink(HttpClient& client, QUrl url,
                                                       std::chrono::milliseconds receiveTimeout = kLinkReceiveTimeout,
                                                       std::chrono::milliseconds totalTimeout = kLinkTotalTimeout);

    // Writes the rows as semicolon-separated text at `path` through a save
    // file: a failed write leaves an earlier file whole. Throws on failure.
    static QCoro::Task<void> writeFile(QString path, QList<QStringList> rows);
};
