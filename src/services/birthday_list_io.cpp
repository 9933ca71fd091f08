/*
 * Turns a table file, pasted text or a published link into birthday entries, and writes rows out
 * as CSV. The readers take the current year on the event loop, then hand the parsing to
 * runInBackground() and await its result. Files go through TableFile and parseBirthdayRows(),
 * while pasted text and link replies share parseBirthdayList().
 */
#include "services/birthday_list_io.h"

#include "models/birthday_table.h"
#include "platform/background_work.h"
#include "platform/cancel_token.h"
#include "platform/http_client.h"
#include "utils/app_clock.h"
#include "utils/table_file.h"

#include <QFile>
#include <QRegularExpression>
#include <QTimer>

QCoro::Task<QList<BirthdayEntry>> BirthdayListIo::readFile(QString path, QString fileName)
{
    // Only the name is tested, not the path, so a picked file may be stored under a path without
    // an extension.
    const QString lower = fileName.toLower();
    if (!lower.endsWith(QLatin1String(".xlsx")) && !lower.endsWith(QLatin1String(".csv"))
        && !lower.endsWith(QLatin1String(".txt")))
        throw BirthdayListException(kWrongExtensionMessage);
    // The clock is read here, on the event loop, not by the worker.
    const int year = AppClock::now().date().year();
    auto reading = runInBackground([path, fileName, year] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            throw BirthdayListException("impossible d’ouvrir le fichier");
        if (file.size() > kMaxFileBytes)
            throw BirthdayListException("fichier trop volumineux (16 Mo au plus)");
        // Asking for one byte past the limit catches a file that grew after the size check or
        // reports no true size: 16777217 bytes read means it is too large.
        const QByteArray bytes = file.read(kMaxFileBytes + 1);
        if (bytes.size() > kMaxFileBytes)
            throw BirthdayListException("fichier trop volumineux (16 Mo au plus)");
        // read() returns what it got when it fails, so the error state tells a broken read from a
        // short file.
        if (file.error() != QFileDevice::NoError)
            throw BirthdayListException("lecture du fichier impossible");
        return parseBirthdayRows(TableFile::read(bytes, fileName), year);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<BirthdayEntry>> BirthdayListIo::readText(QString text)
{
    const int year = AppClock::now().date().year();
    auto parsing = runInBackground([text, year] { return parseBirthdayList(text, year); });
    co_return co_await std::move(parsing);
}

bool BirthdayListIo::isLink(const QString& trimmedText)
{
    static const QRegularExpression link(QStringLiteral("^https?://\\S+$"));
    return link.match(trimmedText).hasMatch();
}

// Fetches the sheet, then parses it off the event loop. The client is held by reference and must
// outlive the request.
QCoro::Task<QList<BirthdayEntry>> BirthdayListIo::fetchLink(HttpClient& client, QUrl url,
                                                            std::chrono::milliseconds receiveTimeout,
                                                            std::chrono::milliseconds totalTimeout)
{
    HttpRequest request = HttpRequest::get(url);
    request.followRedirects = true;
    request.maxRedirects = kMaxRedirects;
    request.connectTimeout = std::chrono::milliseconds(0);
    request.sendTimeout = std::chrono::milliseconds(0);
    request.receiveTimeout = receiveTimeout;
    request.maxResponseBytes = kMaxLinkBytes;
    CancelToken cancel;
    request.cancelToken = cancel;
    // The receive timeout alone does not bound a slow, steady reply; this timer cancels the
    // request's token after the total time.
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &deadline, [cancel]() mutable { cancel.cancel(); });
    deadline.start(totalTimeout);

    HttpResponse reply;
    try {
        reply = co_await client.send(std::move(request));
    } catch (const HttpException& e) {
        if (e.kind() == HttpException::Kind::ResponseTooLarge)
            throw BirthdayListException(kLinkTooLargeMessage);
        throw BirthdayListException(kLinkMessage);
    }
    // The deadline covers the fetch only, not the parsing.
    deadline.stop();
    if (!reply.isSuccess())
        throw BirthdayListException(kLinkMessage);
    QByteArray body = std::move(reply.body);
    const int year = AppClock::now().date().year();
    auto parsing = runInBackground([body = std::move(body), year] {
        return parseBirthdayList(QString::fromUtf8(body), year);
    });
    co_return co_await std::move(parsing);
}

QCoro::Task<void> BirthdayListIo::writeFile(QString path, QList<QStringList> rows)
{
    auto writing = runInBackground([path, rows] { TableFile::writeCsvFile(path, rows); });
    co_await std::move(writing);
}
