/*
 * Reads birthday lists from files and from links, writes them out again, and compares the results
 * with one small list of people. Link tests talk to a local fake server, and failures are checked
 * by the text of the exception. Export tests look at the exact bytes and read them back. Two of
 * them cap the file size so that a second export breaks off part way, then check that the first is
 * intact; one needs a child process, which is this same program started with a filter and an
 * environment variable.
 */
#include "services/birthday_list_io.h"

#include "models/birthday_table.h"
#include "platform/http_client.h"
#include "support/coro_test_helpers.h"
#include "support/fake_http_server.h"
#include "support/fixture_path.h"
#include "support/test_clock.h"
#include "support/test_platform.h"
#include "utils/table_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

using namespace std::chrono_literals;

QString listFixture(const QString& name)
{
    return fixturePath(QStringLiteral("birthdays/") + name);
}

// Throws when the file can't be read, so a missing fixture is not served as an empty reply.
QByteArray fixture(const QString& name)
{
    QFile file(listFixture(name));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing fixture " + name.toStdString());
    return file.readAll();
}

// The list of the fixtures, in file order, as read in 2026 (the year the
// spreadsheet was made: its dates without a year became 2026 dates).
QList<BirthdayEntry> fixturePeople()
{
    // Gildas and Zoé have no year here although the spreadsheet holds 2026 dates, so reading it
    // must drop that year for the lists to match. The semicolon in Gildas's team tests quoting,
    // and the accents test the encodings.
    return {
        {.name = "Ninon", .last = "De La Côte", .team = "Comptabilité", .day = 3, .month = 3, .year = 1990},
        {.name = "Gildas", .last = "Le Bihan", .team = "Atelier; fabrication", .day = 7, .month = 11},
        {.name = "Émile", .last = "Müller", .team = "Accueil", .day = 24, .month = 12, .year = 1985},
        {.name = "Zoé", .team = "Direction", .day = 15, .month = 8},
    };
}

class BirthdayListIoTest : public ::testing::Test {
protected:
    TestPlatform platform_;
    TestClock clock_;
};

TEST_F(BirthdayListIoTest, EveryFormOfTheSameListGivesTheSamePeople)
{
    // The files differ in format, separator or encoding, and each must still give the same four
    // people in the same order.
    for (const char* name : {"liste.xlsx", "liste.csv", "liste_virgule.csv", "liste_tab.txt", "liste_bom.csv",
                             "liste_utf16le.csv", "liste_latin1.csv"}) {
        // The path says where the bytes are, the name supplies the extension that decides how they
        // are read.
        const QList<BirthdayEntry> people = runTask(BirthdayListIo::readFile(listFixture(name), name));
        EXPECT_EQ(people, fixturePeople()) << name;
    }
    // The extension counts whatever its case.
    EXPECT_EQ(runTask(BirthdayListIo::readFile(listFixture("liste.xlsx"), "LISTE.XLSX")), fixturePeople());
}

TEST_F(BirthdayListIoTest, AHeaderlessFileIsReadRowByRow)
{
    // The first row must come out as a person, not be taken for column titles. Neither person has
    // a last name here.
    const QList<BirthdayEntry> people = runTask(BirthdayListIo::readFile(listFixture("sans_entete.csv"), "sans_entete.csv"));
    EXPECT_EQ(people, (QList<BirthdayEntry>{
                          {.name = "Ninon", .team = "Comptabilité", .day = 3, .month = 3, .year = 1990},
                          {.name = "Gildas", .team = "Atelier", .day = 7, .month = 11},
                      }));
}

TEST_F(BirthdayListIoTest, RefusesWhatIsNoListFile)
{
    // Returns a fixed text when nothing is thrown, so a file wrongly accepted shows up as a plain
    // mismatch.
    const auto messageOf = [](const QString& path, const QString& name) -> std::string {
        try {
            runTask(BirthdayListIo::readFile(path, name));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    };
    // The file itself is a readable CSV; the extension of the given name alone gets it refused.
    EXPECT_EQ(messageOf(listFixture("liste.csv"), "liste.ods"), "choisissez un fichier Excel (.xlsx) ou CSV");

    QTemporaryDir dir;
    const QString broken = dir.filePath("broken.xlsx");
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Starts with "PK" as a zip archive does, but nothing valid follows, so the failure has to
    // come from reading the archive.
    file.write("PK this is no archive");
    file.close();
    EXPECT_EQ(messageOf(broken, "broken.xlsx"), TableFile::kUnreadableMessage);

    const QString huge = dir.filePath("huge.csv");
    QFile big(huge);
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // Sets the size without writing any content: one byte above the limit is enough for the
    // refusal.
    ASSERT_TRUE(big.resize(BirthdayListIo::kMaxFileBytes + 1));
    big.close();
    EXPECT_EQ(messageOf(huge, "huge.csv"), "fichier trop volumineux (16 Mo au plus)");
    EXPECT_EQ(messageOf(dir.filePath("absent.csv"), "absent.csv"), "impossible d’ouvrir le fichier");
}

TEST(BirthdayListLink, OnlyALowerCaseHttpLinkIsFetched)
{
    // A link needs a lower-case http or https scheme, something after the slashes and no space.
    // The last row contains a link but starts with other text, so it counts as list content.
    const std::vector<std::pair<QString, bool>> table{
        {"http://127.0.0.1/liste.csv", true},
        {"https://docs.example/pub?output=csv", true},
        {"HTTPS://docs.example/pub", false},
        {"Http://docs.example/pub", false},
        {"https://docs.example/a b", false},
        {"https://", false},
        {"ftp://docs.example/liste.csv", false},
        {"Ninon ; https://x", false},
    };
    for (const auto& [text, link] : table)
        EXPECT_EQ(BirthdayListIo::isLink(text), link) << text.toStdString();
    // Checked at compile time. This value is also the default wait in failureOf().
    static_assert(BirthdayListIo::kLinkReceiveTimeout == 12s);
}

class BirthdayLinkTest : public ::testing::Test {
protected:
    // The server must listen before url() is used, since the address includes its port.
    void SetUp() override { ASSERT_TRUE(server_.listen()); }

    // Fetches a path of the fake server and gives the failure's text. The wait can be shortened,
    // so a test with a silent server need not last the full 12 seconds.
    std::string failureOf(const QString& path, std::chrono::milliseconds receive = BirthdayListIo::kLinkReceiveTimeout)
    {
        try {
            runTask(BirthdayListIo::fetchLink(client_, server_.url(path), receive));
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no failure";
    }

    TestClock clock_;
    FakeHttpServer server_;
    HttpClient client_;
};

TEST_F(BirthdayLinkTest, ImportsAPublishedSheet)
{
    // The reply is set for the path alone: "/pub" also answers "/pub?output=csv", and the query is
    // checked separately below.
    server_.setReply("GET", "/pub", FakeHttpServer::Reply::text(fixture("liste_bom.csv"), 200, "text/csv"));
    EXPECT_EQ(runTask(BirthdayListIo::fetchLink(client_, server_.url("/pub?output=csv"))), fixturePeople());
    ASSERT_EQ(server_.requestCount(), 1);
    EXPECT_EQ(server_.requests()[0].method, "GET");
    EXPECT_EQ(server_.requests()[0].rawQuery, "output=csv");

    // Malformed UTF-8 is replaced, not refused.
    server_.setReply("GET", "/bad", FakeHttpServer::Reply::text("Ninon;07/11;\xff\xfe\n", 200, "text/csv"));
    // The two bytes in the team column are not valid UTF-8. Only the name is checked, so the
    // replacement text is left open.
    const QList<BirthdayEntry> people = runTask(BirthdayListIo::fetchLink(client_, server_.url("/bad")));
    ASSERT_EQ(people.size(), 1);
    EXPECT_EQ(people[0].name, "Ninon");
}

TEST_F(BirthdayLinkTest, FollowsARedirect)
{
    FakeHttpServer::Reply moved;
    moved.status = 302;
    // The redirect gives a full address, scheme and port included.
    moved.headers = {{"Location", server_.url("/pub").toString().toUtf8()}};
    server_.setReply("GET", "/moved", moved);
    server_.setReply("GET", "/pub", FakeHttpServer::Reply::text(fixture("liste.csv"), 200, "text/csv"));
    EXPECT_EQ(runTask(BirthdayListIo::fetchLink(client_, server_.url("/moved"))), fixturePeople());
}

TEST_F(BirthdayLinkTest, FollowsAtMostFiveRedirects)
{
    // /hop/N sends to /hop/N-1, /hop/0 to the list: N + 1 redirects.
    server_.setReply("GET", "/pub", FakeHttpServer::Reply::text(fixture("liste.csv"), 200, "text/csv"));
    for (int n = 0; n <= 6; ++n) {
        FakeHttpServer::Reply moved;
        moved.status = 302;
        const QString next = n == 0 ? QStringLiteral("/pub") : QStringLiteral("/hop/%1").arg(n - 1);
        moved.headers = {{"Location", server_.url(next).toString().toUtf8()}};
        server_.setReply("GET", QStringLiteral("/hop/%1").arg(n), moved);
    }
    // /hop/4 passes through 3, 2, 1 and 0 to /pub: five redirects, the most that is followed.
    EXPECT_EQ(runTask(BirthdayListIo::fetchLink(client_, server_.url("/hop/4"))), fixturePeople());
    // The fetch just made left six requests of its own, which would double the count below.
    server_.clearRequests();
    // /hop/5 needs six redirects. The requests for 5, 4, 3, 2, 1 and 0 are made, and the last
    // answer, which points to /pub, ends in the failure.
    EXPECT_EQ(failureOf("/hop/5"),
              "Lien illisible : vérifiez que la feuille est publiée au format CSV (Fichier > Partager > Publier sur le Web).");
    EXPECT_EQ(server_.requestCount(), 6);  // the sixth redirect is not followed
}

TEST_F(BirthdayLinkTest, FailuresGiveTheLinkMessage)
{
    // An error status, a silent server and a refused connection all give this one text.
    const std::string message =
        "Lien illisible : vérifiez que la feuille est publiée au format CSV (Fichier > Partager > Publier sur le Web).";
    EXPECT_EQ(failureOf("/absent"), message);  // 404
    server_.setReply("GET", "/error", FakeHttpServer::Reply::text("oops", 500));
    EXPECT_EQ(failureOf("/error"), message);

    // A server that keeps silent ends on the receive time-out.
    FakeHttpServer::Reply slow = FakeHttpServer::Reply::text("Ninon;07/11\n");
    slow.neverAnswer = true;
    server_.setReply("GET", "/slow", slow);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(failureOf("/slow", 300ms), message);
    // The lower bound shows that the failure came from waiting, not from an immediate error; it is
    // a little under 300 ms to allow for timer tolerance.
    EXPECT_GE(timer.elapsed(), 250);

    // Nothing answers on a closed port.
    HttpClient other;
    // Listening for a moment yields a port that was free, and closing it leaves nobody there to
    // answer.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The port has to be read before close(), as a server that no longer listens reports port 0.
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();
    try {
        runTask(BirthdayListIo::fetchLink(other, url));
        ADD_FAILURE() << "no failure";
    } catch (const BirthdayListException& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

TEST_F(BirthdayLinkTest, RefusesAnOversizedReply)
{
    // Begins with a valid row, so the content gives no reason to refuse it. Those 12 bytes put the
    // body over the limit, and the message is the one about size, not the general link message.
    QByteArray body = "Ninon;07/11\n";
    body += QByteArray(BirthdayListIo::kMaxLinkBytes, 'x');
    server_.setReply("GET", "/big", FakeHttpServer::Reply::text(body, 200, "text/csv"));
    EXPECT_EQ(failureOf("/big"), BirthdayListIo::kLinkTooLargeMessage);
}

class BirthdayExportTest : public ::testing::Test {
protected:
    // A missing file gives a marker text, so it can't be confused with an empty one.
    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }

    TestPlatform platform_;
    TestClock clock_;
    QTemporaryDir dir_;
};

TEST_F(BirthdayExportTest, AnExportedListImportsBackUnchanged)
{
    QList<BirthdayEntry> people = fixturePeople();
    // Quotes, an apostrophe, a comma and a tab must all survive the round trip, and so must 29
    // February with the year 2025, which is not a leap year.
    people.append({.name = "Anne \"Nanou\"", .last = "D'Arc", .team = "A,B\tC", .day = 29, .month = 2, .year = 2025});
    // Sorted here and again after reading back, so the comparison does not depend on the order of
    // the rows in the file.
    BirthdayEntry::sort(people);
    const QString path = dir_.filePath("anniversaires.csv");
    runTask(BirthdayListIo::writeFile(path, birthdayExportRows(people)));

    const QByteArray bytes = contentOf(path);
    // The file starts with the UTF-8 byte order mark, separates fields with semicolons and ends
    // lines with CR LF. Day and month are padded to two digits, and a field is quoted when it
    // contains the separator.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "Prénom;Nom;Date (jour/mois, année facultative);Service\r\n"));
    EXPECT_TRUE(bytes.contains("\r\nNinon;De La Côte;03/03/1990;Comptabilité\r\n"));
    EXPECT_TRUE(bytes.contains(";\"Atelier; fabrication\"\r\n"));
    EXPECT_TRUE(bytes.endsWith("\r\n"));

    QList<BirthdayEntry> back = runTask(BirthdayListIo::readFile(path, "anniversaires.csv"));
    BirthdayEntry::sort(back);
    EXPECT_EQ(back, people);

    // The empty list gives the template: the header alone.
    const QString model = dir_.filePath("modele.csv");
    runTask(BirthdayListIo::writeFile(model, birthdayExportRows({})));
    EXPECT_EQ(contentOf(model), "\xEF\xBB\xBF" "Prénom;Nom;Date (jour/mois, année facultative);Service\r\n");
}

// Exports a long list at the path given in VT_BIRTHDAY_EXPORT_PATH with a
// file size limit of 4 KiB: the writer is killed by SIGXFSZ part way. Run by
// AKilledExportLeavesThePreviousFileWhole in a process of its own.
TEST(BirthdayExportChild, WritesUntilKilled)
{
    const QString path = qEnvironmentVariable("VT_BIRTHDAY_EXPORT_PATH");
    // In a normal run the variable is not set and the test skips itself, so the limit below is
    // applied only in the child process.
    if (path.isEmpty())
        GTEST_SKIP() << "run by AKilledExportLeavesThePreviousFileWhole";
    QList<QStringList> rows;
    // At 20 bytes or more a row, 5000 rows come to about 100,000 bytes, far beyond the 4096
    // allowed.
    for (int i = 0; i < 5000; ++i)
        rows.append({QStringLiteral("Personne %1").arg(i), "", "01/01", ""});
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers the soft limit only and keeps the hard one as read. The signal's default action then
    // ends the process at the first write beyond it.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    TableFile::writeCsvFile(path, rows);
    FAIL() << "the writer was not stopped";
}

// The expected bytes, built in memory from the same rows that the first export writes.
QByteArray previousExport()
{
    return TableFile::writeCsv(birthdayExportRows(fixturePeople()));
}

TEST_F(BirthdayExportTest, AKilledExportLeavesThePreviousFileWhole)
{
    const QString path = dir_.filePath("anniversaires.csv");
    runTask(BirthdayListIo::writeFile(path, birthdayExportRows(fixturePeople())));

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VT_BIRTHDAY_EXPORT_PATH", path);
    child.setProcessEnvironment(env);
    // Runs this same program again, filtered to the one child test. The signal ends a whole
    // process, so it can't be raised in this one.
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=BirthdayExportChild.WritesUntilKilled"});
    ASSERT_TRUE(child.waitForFinished(120000));
    // Qt reports a process killed by a signal as CrashExit. A skipped or failed child test would
    // exit normally and be noticed here.
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    EXPECT_EQ(contentOf(path), previousExport());
}

TEST_F(BirthdayExportTest, AFailedExportLeavesThePreviousFileWhole)
{
    const QString path = dir_.filePath("anniversaires.csv");
    runTask(BirthdayListIo::writeFile(path, birthdayExportRows(fixturePeople())));
    QList<BirthdayEntry> many;
    for (int i = 0; i < 5000; ++i)
        many.append({.name = QStringLiteral("Personne %1").arg(i), .day = 1, .month = 1});

    // The writes past 4 KiB fail (the signal that would stop the process is
    // ignored while the limit holds).
    rlimit saved{};
    // The limit applies to the whole process, so the old value is kept to be put back after the
    // export.
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 4096;
    // Ignored before the limit is lowered, because otherwise the signal would end the test
    // program. The write then returns an error, which the export turns into an exception.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    std::string failure;
    // Catches the failure instead of letting it leave the test, so the lines that restore the
    // limit and the handler are reached.
    try {
        runTask(BirthdayListIo::writeFile(path, birthdayExportRows(many)));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // Put back in reverse order: the limit is raised while the signal is still ignored, and both
    // are restored before the files are examined.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(failure, "Écriture du fichier impossible");
    EXPECT_EQ(contentOf(path), previousExport());
    // Besides the untouched old export, no other visible file may remain, such as a partly written
    // one.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"anniversaires.csv"});
}

}  // namespace
