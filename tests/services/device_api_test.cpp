/*
 * Runs DeviceApi calls against a FakePlayer over loopback HTTP and compares what the player
 * received, or what came back to the caller, with exact expected values. Most tests are rows of a
 * table: a row names a small coroutine that makes one call, the test installs a reply on the
 * player, runs the coroutine to its end, then looks at the recorded request or at the
 * DeviceApiException. Replies have to be installed before the call runs, because running it blocks
 * the test until the exchange is over. Error texts are matched character for character, so a
 * change of wording or even of apostrophe in the service shows up here.
 */
#include "services/device_api.h"

#include "support/coro_test_helpers.h"
#include "support/fake_player.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Json = nlohmann::ordered_json;
using Reply = FakeHttpServer::Reply;

namespace {

using Call = QCoro::Task<void> (*)(DeviceApi&, QString address, int port);

// Turns the outcome of a task into a value: the exception if the call failed, nullopt if it ran to
// its end. Other exception types are not caught, so they leave the test body and googletest
// reports them as failures.
std::optional<DeviceApiException> failureOf(QCoro::Task<void>&& task)
{
    try {
        runTask(std::move(task));
    } catch (const DeviceApiException& failure) {
        // Returned as a copy, since the caught object dies when the handler ends.
        return failure;
    }
    return std::nullopt;
}

// Gives each test its own temporary directory, player and client, so that recorded requests and
// installed replies do not carry over from one test or table row to the next.
class DeviceApiTest : public testing::Test {
protected:
    // For calls expected to succeed: an exception is left to escape and fail the test, where
    // failureOfCall would hand it back for inspection.
    void runCall(Call call) { runTask(call(api, FakePlayer::address(), player.playerPort())); }
    std::optional<DeviceApiException> failureOfCall(Call call)
    {
        return failureOf(call(api, FakePlayer::address(), player.playerPort()));
    }
    // Checks that exactly one request arrived and returns it. EXPECT is used because ASSERT macros
    // need a function returning void; execution therefore goes on after a mismatch, and the empty
    // Request keeps front() from being called on an empty list.
    FakeHttpServer::Request onlyRequest()
    {
        const auto requests = player.requests();
        EXPECT_EQ(requests.size(), 1u);
        return requests.empty() ? FakeHttpServer::Request{} : requests.front();
    }
    // Creates a file in the temporary directory and returns its full path. The QFile goes out of
    // scope on return, which flushes and closes it, so an upload started afterwards reads the
    // complete bytes.
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Members are destroyed in reverse order: the client goes first, then the player it talks to,
    // then the directory holding the files it may have read.
    QTemporaryDir dir;
    FakePlayer player;
    DeviceApi api;
};

// --- what each call sends ----------------------------------------------------

// The calls, each as a function the tables can name.
#define CALL(name) QCoro::Task<void> name(DeviceApi& a, QString ip, int p)
// The address and port are parameters taken by value, so they live in the coroutine frame across
// suspension; the DeviceApi is a reference and has to outlive the task. The call's result is
// dropped so that all these functions share the one Call signature.
CALL(readInfo) { co_await a.getInfo(ip, p); }
CALL(play) { co_await a.sendCommand(ip, p, PlayerCommand::play); }
CALL(pause) { co_await a.sendCommand(ip, p, PlayerCommand::pause); }
CALL(reboot) { co_await a.sendCommand(ip, p, PlayerCommand::rebootApp); }
CALL(clear) { co_await a.sendCommand(ip, p, PlayerCommand::clear); }
CALL(orientation) { co_await a.setOrientation(ip, p, ScreenOrientationMode::landscape); }
CALL(screenType) { co_await a.setScreenType(ip, p, ScreenType::bannerVertical); }
CALL(doorRead) { co_await a.door(ip, p); }
// An empty object still counts as a body: this call becomes a POST of "{}", whereas door() without
// a body in doorRead is a GET.
CALL(doorEmpty) { co_await a.door(ip, p, Json::object()); }
// (GCC 12 cannot hold a braced JSON temporary across co_await: bodies are
// built first.)
CALL(doorForce)
{
    // The ordered JSON type keeps insertion order, so this is sent as
    // {"state":"away","minutes":120}. Swapping the two pairs would break the byte comparison in
    // kSent.
    Json body = {{"state", "away"}, {"minutes", 120}};
    co_await a.door(ip, p, std::move(body));
}
// As with the door, the presence of a body picks the method: none here gives a GET, the object in
// queueAction gives a POST to the same path.
CALL(queueRead) { co_await a.queue(ip, p); }
CALL(queueAction)
{
    Json body = {{"action", "call"}, {"queue", "A"}, {"desk", "Guichet 2"}, {"number", 7}};
    co_await a.queue(ip, p, std::move(body));
}
CALL(alertState) { co_await a.getLegalAlertState(ip, p); }
CALL(mailState) { co_await a.getLegalMailState(ip, p); }
CALL(alertSettings)
{
    Json body = {{"enabled", true}, {"delayMinutes", 30}};
    co_await a.sendLegalAlertSettings(ip, p, std::move(body));
}
CALL(mailSettings)
{
    Json body = {{"clear", true}};
    co_await a.sendLegalMailSettings(ip, p, std::move(body));
}
CALL(mailTest) { co_await a.sendLegalMailTest(ip, p, QStringLiteral("é@mairie.fr")); }
CALL(upload)
{
    Json manifest = {{"v", 1}};
    co_await a.sendManifest(ip, p, std::move(manifest), {});
}
#undef CALL

// One row: the call to make and the request it has to produce. The name ends up in the test's
// name, so it must be unique within the table and made of letters, digits or underscores.
struct Sent {
    const char* name;
    Call call;
    const char* method;
    const char* path;
    const char* body;  // nullptr: none
};
// googletest finds this by argument-dependent lookup when it prints a parameter; without it, a
// failing row would be shown as a dump of the struct's bytes.
void PrintTo(const Sent& value, std::ostream* os) { *os << value.name; }

// One reply that suits all the feature paths: door() insists on an object under "door", while the
// queue and legal calls accept an object that lacks their own keys.
const Json kDoorReply = {{"door", {{"state", "busy"}}}};

// Bodies are written as literal JSON text, so key order, spacing and encoding are all part of the
// expectation. The two legal state reads have no path of their own: they fetch /info, just as
// getInfo does, and pick their part out of the reply.
const Sent kSent[] = {
    {"Info", readInfo, "GET", "/info", nullptr},
    {"Play", play, "POST", "/command", R"({"action":"play"})"},
    {"Pause", pause, "POST", "/command", R"({"action":"pause"})"},
    {"Reboot", reboot, "POST", "/command", R"({"action":"reboot_app"})"},
    {"Clear", clear, "POST", "/command", R"({"action":"clear"})"},
    {"Orientation", orientation, "POST", "/command", R"({"action":"set_orientation","orientation":"landscape"})"},
    {"ScreenType", screenType, "POST", "/command", R"({"action":"set_screen_type","screenType":"banner_vertical"})"},
    {"DoorRead", doorRead, "GET", "/door", nullptr},
    {"DoorEmptyBody", doorEmpty, "POST", "/door", "{}"},
    {"DoorForce", doorForce, "POST", "/door", R"({"state":"away","minutes":120})"},
    {"QueueRead", queueRead, "GET", "/queue", nullptr},
    {"QueueAction", queueAction, "POST", "/queue", R"({"action":"call","queue":"A","desk":"Guichet 2","number":7})"},
    {"AlertState", alertState, "GET", "/info", nullptr},
    {"MailState", mailState, "GET", "/info", nullptr},
    {"AlertSettings", alertSettings, "POST", "/legal/alert-settings", R"({"enabled":true,"delayMinutes":30})"},
    {"MailSettings", mailSettings, "POST", "/legal/mail-settings", R"({"clear":true})"},
    {"MailTest", mailTest, "POST", "/legal/mail-test", R"({"to":"é@mairie.fr"})"},
};

class DeviceApiSends : public DeviceApiTest, public testing::WithParamInterface<Sent> {};

TEST_P(DeviceApiSends, MethodPathAndJsonBody)
{
    const Sent& sent = GetParam();
    // Replies are installed for both methods, so a call that used the wrong one would still be
    // answered and the mismatch would show in the method check below. /info and /command are
    // absent from the list because the player answers them without being told.
    for (const char* path : {"/door", "/queue", "/legal/alert-settings", "/legal/mail-settings", "/legal/mail-test"}) {
        player.setReply("GET", QString::fromUtf8(path), Reply::json(kDoorReply));
        player.setReply("POST", QString::fromUtf8(path), Reply::json(kDoorReply));
    }
    runCall(sent.call);

    const FakeHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, sent.method);
    EXPECT_EQ(request.target, sent.path);  // no query, nothing else
    EXPECT_EQ(request.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(player.port()));
    // A row without a body is checked through the size received, so even a stray "{}" sent with a
    // GET would be noticed.
    if (sent.body) {
        EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
        EXPECT_EQ(request.body, QByteArray(sent.body));
    } else {
        EXPECT_EQ(request.bodySize, 0);
    }
}

// The lambda replaces the default numeric suffix, giving names such as
// Calls/DeviceApiSends.MethodPathAndJsonBody/DoorForce that can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(Calls, DeviceApiSends, testing::ValuesIn(kSent),
                         [](const testing::TestParamInfo<Sent>& param) { return std::string(param.param.name); });

// --- what the calls return ------------------------------------------------------

TEST_F(DeviceApiTest, InfoIsReadAsDeviceInfo)
{
    // Width and height differ on purpose of the check: if the two fields were swapped while
    // reading, 1080 and 1920 would land in the wrong places.
    player.setReply("GET", "/info", Reply::text(R"({"id":"p-7","width":1080,"height":1920,"faceCount":2})"));
    const DeviceInfo info = runTask(api.getInfo(FakePlayer::address(), player.playerPort()));
    EXPECT_EQ(info.id, "p-7");
    EXPECT_EQ(info.width, 1080);
    EXPECT_EQ(info.height, 1920);
    EXPECT_EQ(info.faceCount, 2);
}

// Covers how much of a reply each call hands back: door() unwraps the object under "door", queue()
// returns the whole object, and the legal calls unwrap "legalAlerts" or "legalMail", giving
// nullopt when that part is absent or is not an object.
TEST_F(DeviceApiTest, FeatureCallsReturnWhatThePlayerAnswers)
{
    const QString ip = FakePlayer::address();
    const int port = player.playerPort();
    const Json queueState = {{"config", {{"queues", Json::array()}}}, {"history", Json::array()}};
    // The sibling key "x" has to disappear from the result, which shows that door() returns the
    // inner object and not the full reply.
    player.setReply("GET", "/door", Reply::json({{"door", {{"state", "dnd"}, {"label", "Réunion"}}}, {"x", 1}}));
    // Labelled as plain text although it holds JSON: the call has to parse the body whatever the
    // content type says.
    player.setReply("GET", "/queue", Reply::text(QByteArray::fromStdString(queueState.dump()), 200, "text/plain"));
    EXPECT_EQ(runTask(api.door(ip, port)), Json({{"state", "dnd"}, {"label", "Réunion"}}));
    // Comparing the dumps makes the order of the keys count: "config" has to stay ahead of
    // "history", as the player sent them.
    EXPECT_EQ(runTask(api.queue(ip, port)).dump(), queueState.dump());

    player.setInfo({{"id", "x"}, {"legalAlerts", {{"enabled", true}}}, {"legalMail", {{"host", "smtp.fr"}}}});
    EXPECT_EQ(runTask(api.getLegalAlertState(ip, port)), Json({{"enabled", true}}));
    EXPECT_EQ(runTask(api.getLegalMailState(ip, port)), Json({{"host", "smtp.fr"}}));
    player.setInfo({{"id", "x"}, {"legalAlerts", "on"}});  // an older player, or a value of another kind
    // Two different causes give the same nullopt: "legalAlerts" is present but is a string, and
    // "legalMail" is missing altogether. Neither is treated as a failed call.
    EXPECT_EQ(runTask(api.getLegalAlertState(ip, port)), std::nullopt);
    EXPECT_EQ(runTask(api.getLegalMailState(ip, port)), std::nullopt);

    player.setReply("POST", "/legal/alert-settings", Reply::json({{"legalAlerts", {{"enabled", false}}}}));
    // A success that does not echo the settings back. The mail call below has to return nullopt
    // for it and not throw.
    player.setReply("POST", "/legal/mail-settings", Reply::json({{"ok", true}}));
    EXPECT_EQ(runTask(api.sendLegalAlertSettings(ip, port, Json{{"enabled", false}})), Json({{"enabled", false}}));
    EXPECT_EQ(runTask(api.sendLegalMailSettings(ip, port, Json{{"clear", true}})), std::nullopt);
}

TEST_F(DeviceApiTest, RepliesThatAreNotLookedAt)
{
    // Neither body could be parsed as a JSON object, yet both calls have to succeed: for them a
    // success status is enough. There is nothing to compare, so the test passes as long as no
    // exception escapes.
    player.setReply("POST", "/command", Reply::text("pas du JSON"));
    player.setReply("POST", "/legal/mail-test", Reply::text(""));
    runTask(api.sendCommand(FakePlayer::address(), player.playerPort(), PlayerCommand::play));
    runTask(api.sendLegalMailTest(FakePlayer::address(), player.playerPort(), "a@b.fr"));
}

// --- replies that cannot be read ---------------------------------------------------

const QString kUnexpected = QStringLiteral("Réponse inattendue de l'écran.");
// Differs from kUnexpected by one character, the typographic apostrophe in place of the straight
// one. The two can't be merged without changing what the door rows compare.
const QString kUnexpectedDoor = QStringLiteral("Réponse inattendue de l’écran.");

// One row: a reply with a success status whose content the call cannot use, and the text that must
// result.
struct Unreadable {
    const char* name;
    const char* method;
    const char* path;
    Call call;
    Reply reply;
    QString message;
};
void PrintTo(const Unreadable& value, std::ostream* os) { *os << value.name; }

class DeviceApiUnreadable : public DeviceApiTest, public testing::WithParamInterface<Unreadable> {};

// The player did answer, but with a success status, so the exception carries no code: statusCode()
// is for error statuses. The ASSERT also guards the dereferences that follow it.
TEST_P(DeviceApiUnreadable, FailsWithoutStatus)
{
    player.setReply(GetParam().method, GetParam().path, GetParam().reply);
    const auto failure = failureOfCall(GetParam().call);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), GetParam().message);
    EXPECT_EQ(failure->statusCode(), std::nullopt);
}

// Covers well-formed JSON of the wrong shape, and empty bodies. A body that is empty or is not an
// object gives kUnexpected in every call. The door has a second level of checks: {"state":"busy"}
// is an object but has no "door", and {"door":"busy"} has one that is not an object, so both give
// kUnexpectedDoor, while "[]" stops at the first level with kUnexpected.
INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceApiUnreadable,
    testing::Values(Unreadable{"InfoEmpty", "GET", "/info", readInfo, Reply::text(""), kUnexpected},
                    Unreadable{"InfoArray", "GET", "/info", readInfo, Reply::json(Json::array()), kUnexpected},
                    Unreadable{"InfoString", "GET", "/info", readInfo, Reply::text(R"("texte")"), kUnexpected},
                    Unreadable{"MailStateNumber", "GET", "/info", mailState, Reply::text("12"), kUnexpected},
                    Unreadable{"MailSettingsEmpty", "POST", "/legal/mail-settings", mailSettings, Reply::text(""),
                               kUnexpected},
                    Unreadable{"AlertSettingsArray", "POST", "/legal/alert-settings", alertSettings,
                               Reply::text("[]"), kUnexpected},
                    Unreadable{"QueueArray", "GET", "/queue", queueRead, Reply::json(Json::array({1})), kUnexpected},
                    Unreadable{"QueueEmpty", "GET", "/queue", queueRead, Reply::text(""), kUnexpected},
                    Unreadable{"DoorWithoutDoor", "GET", "/door", doorRead, Reply::json({{"state", "busy"}}),
                               kUnexpectedDoor},
                    Unreadable{"DoorNotObject", "GET", "/door", doorRead, Reply::json({{"door", "busy"}}),
                               kUnexpectedDoor},
                    Unreadable{"DoorEmpty", "GET", "/door", doorRead, Reply::text(""), kUnexpected},
                    Unreadable{"DoorArray", "GET", "/door", doorRead, Reply::text("[]"), kUnexpected}),
    [](const testing::TestParamInfo<Unreadable>& param) { return std::string(param.param.name); });

// The "unreadable" text is distinct from the "unexpected" one above: it is for bodies that do not
// parse, and for values that cannot be converted to the type of their field.
TEST_F(DeviceApiTest, TextThatIsNotJsonOrKeysOfTheWrongKindReadAsUnreadable)
{
    const QString unreadable = QStringLiteral("Réponse illisible de l'écran.");
    player.setReply("GET", "/info", Reply::text("<html>"));
    EXPECT_EQ(failureOfCall(readInfo)->message(), unreadable);
    player.setReply("GET", "/queue", Reply::text("{", 200, "application/json"));
    EXPECT_EQ(failureOfCall(queueRead)->message(), unreadable);
    // This reply is valid JSON and an object, so it passes the shape check that "[]" fails; the
    // string under "width" is what breaks the conversion to a number.
    player.setReply("GET", "/info", Reply::json({{"width", "large"}}));
    EXPECT_EQ(failureOfCall(readInfo)->message(), unreadable);
}

// --- error statuses ----------------------------------------------------------------

struct Refused {
    // Becomes the last part of the test's name. Names have to be unique within one suite instance,
    // and may recur between instances because those have their own prefix.
    const char* name;
    const char* method;
    const char* path;
    Call call;
    Reply reply;
    QString message;
    // The code the exception has to carry. It is empty in rows where the reply had an error status
    // but the call reports its body as unexpected, which drops the code.
    std::optional<int> status;
};
// Prints the row's name in test output, as for the other tables.
void PrintTo(const Refused& value, std::ostream* os) { *os << value.name; }

// Builds an error reply with the status first, which reads better in the tables. The type defaults
// to JSON even for an empty body, so those rows also check that the label alone is not taken as
// proof of content.
Reply raw(int status, const QByteArray& body, const QByteArray& type = "application/json")
{
    return Reply::text(body, status, type);
}

// These texts stand in for a 404 from a path the player does not have. Door and queue each have
// their own; the legal calls share one.
const QString kDoorMissing = QStringLiteral("Cet écran n’a pas encore la plaque de porte : mettez à jour le Player.");
const QString queueReadMissing = QStringLiteral("Cet écran n’a pas encore la file d’attente : mettez à jour le Player.");
const QString kLegalMissing =
    QStringLiteral("Le Player de cet écran est trop ancien pour cette fonction : mettez-le à jour.");

class DeviceApiRefused : public DeviceApiTest, public testing::WithParamInterface<Refused> {};

// what() is checked as well as message(): it has to hold the same text as UTF-8 bytes, accents
// included.
TEST_P(DeviceApiRefused, MessageAndStatus)
{
    player.setReply(GetParam().method, GetParam().path, GetParam().reply);
    const auto failure = failureOfCall(GetParam().call);
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), GetParam().message);
    EXPECT_EQ(failure->statusCode(), GetParam().status);
    EXPECT_STREQ(failure->what(), GetParam().message.toUtf8().constData());
}

// The wording used when a call has no rule of its own. 400 and 500 have fixed sentences, other
// codes are quoted by number. A string under "message" in a JSON object is appended after a colon,
// even when the reply is labelled as text: 418 with "théière" ends in "(code 418) : théière". A
// message that is a number, or that sits inside an array, is ignored and the sentence stands
// alone. The last row shows that the legal state reads follow this wording for a 404, because they
// go to /info.
INSTANTIATE_TEST_SUITE_P(
    General, DeviceApiRefused,
    testing::Values(
        Refused{"Command400WithMessage", "POST", "/command", play, Reply::json({{"message", "action ?"}}, 400),
                "L'écran a rejeté la playlist : action ?", 400},
        Refused{"Command400", "POST", "/command", play, raw(400, ""),
                "L'écran a rejeté la playlist (format invalide).", 400},
        Refused{"Info500WithMessageInText", "GET", "/info", readInfo, raw(500, R"({"message":"disque plein"})", "text/plain"),
                "Erreur sur l'écran lors de l'écriture du programme : disque plein", 500},
        Refused{"Info500NotJson", "GET", "/info", readInfo, raw(500, "oops", "text/plain"),
                "Erreur sur l'écran lors de l'écriture du programme.", 500},
        Refused{"Info503Empty", "GET", "/info", readInfo, raw(503, ""), "L'écran a répondu avec une erreur (code 503).",
                503},
        Refused{"Info418WithMessage", "GET", "/info", readInfo, Reply::json({{"message", "théière"}}, 418),
                "L'écran a répondu avec une erreur (code 418) : théière", 418},
        Refused{"MessageNotText", "GET", "/info", readInfo, Reply::json({{"message", 5}}, 404),
                "L'écran a répondu avec une erreur (code 404).", 404},
        Refused{"MessageInArray", "GET", "/info", readInfo, Reply::json(Json::array({{{"message", "x"}}}), 409),
                "L'écran a répondu avec une erreur (code 409).", 409},
        Refused{"MailState404", "GET", "/info", mailState, raw(404, ""),
                "L'écran a répondu avec une erreur (code 404).", 404}),
    [](const testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

// For a 404 the door call has to tell a missing route from a deliberate refusal. A message of the
// player's own, such as "Plaque désactivée", is shown as it is; the router's "Route inconnue"
// message, an empty or non-JSON body and a message that is not text all become kDoorMissing. The
// status stays 404 in each case. Other codes fall back to the general wording, as the 503 row
// shows.
INSTANTIATE_TEST_SUITE_P(
    Door, DeviceApiRefused,
    testing::Values(
        Refused{"RouterMessage", "GET", "/door", doorRead, Reply::json({{"message", "Route inconnue : GET /door"}}, 404),
                kDoorMissing, 404},
        Refused{"OwnMessage", "GET", "/door", doorRead, Reply::json({{"message", "Plaque désactivée"}}, 404),
                "Plaque désactivée", 404},
        Refused{"OwnMessageInText", "GET", "/door", doorRead, raw(404, R"({"message":"Hors service"})", "text/plain"),
                "Hors service", 404},
        Refused{"Empty", "GET", "/door", doorRead, raw(404, ""), kDoorMissing, 404},
        Refused{"NotJson", "GET", "/door", doorRead, raw(404, "Route inconnue", "text/plain"), kDoorMissing, 404},
        Refused{"MessageNotText", "GET", "/door", doorRead, Reply::json({{"message", true}}, 404), kDoorMissing, 404},
        Refused{"Other", "GET", "/door", doorRead, Reply::json({{"message", "panne"}}, 503),
                "L'écran a répondu avec une erreur (code 503) : panne", 503}),
    [](const testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

// A 404 gives queueReadMissing whatever the body says, unlike the door. For other errors the body
// decides. A JSON object with a message gives that message without a prefix, and one without a
// message gives the general text for its code. Text that is not JSON also gives the general text.
// An empty body or an array is reported as kUnexpected, and the 500 is then not kept.
INSTANTIATE_TEST_SUITE_P(
    Queue, DeviceApiRefused,
    testing::Values(
        Refused{"NotFoundWithMessage", "GET", "/queue", queueRead, Reply::json({{"message", "Plus de file"}}, 404),
                queueReadMissing, 404},
        Refused{"NotFoundEmpty", "GET", "/queue", queueRead, raw(404, ""), queueReadMissing, 404},
        Refused{"EmptyError", "GET", "/queue", queueRead, raw(500, ""), kUnexpected, std::nullopt},
        Refused{"ArrayError", "GET", "/queue", queueRead, raw(500, "[1]"), kUnexpected, std::nullopt},
        Refused{"MessageError", "GET", "/queue", queueRead, Reply::json({{"message", "File pleine"}}, 500), "File pleine",
                500},
        Refused{"NotJsonError", "GET", "/queue", queueRead, raw(500, "oops", "text/plain"),
                "Erreur sur l'écran lors de l'écriture du programme.", 500},
        Refused{"ObjectWithoutMessage", "GET", "/queue", queueRead, Reply::json({{"error", 1}}, 400),
                "L'écran a rejeté la playlist (format invalide).", 400}),
    [](const testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

// A 404 means the player lacks the function, and its own message is ignored. The mail test
// describes 400 and 500 by number, not with the playlist sentences of the general table, which
// would make no sense for a mail. The settings calls show the player's message alone, without a
// prefix.
INSTANTIATE_TEST_SUITE_P(
    Legal, DeviceApiRefused,
    testing::Values(
        Refused{"MailTest404", "POST", "/legal/mail-test", mailTest, Reply::json({{"message", "x"}}, 404),
                kLegalMissing, 404},
        Refused{"MailTest400", "POST", "/legal/mail-test", mailTest, raw(400, ""),
                "L'écran a répondu avec une erreur (code 400).", 400},
        Refused{"MailTest500", "POST", "/legal/mail-test", mailTest, raw(500, "oops", "text/plain"),
                "L'écran a répondu avec une erreur (code 500).", 500},
        Refused{"MailSettings404", "POST", "/legal/mail-settings", mailSettings, raw(404, ""), kLegalMissing, 404},
        Refused{"MailSettingsMessage", "POST", "/legal/mail-settings", mailSettings,
                Reply::json({{"message", "Serveur SMTP refusé"}}, 400), "Serveur SMTP refusé", 400},
        Refused{"AlertSettings404", "POST", "/legal/alert-settings", alertSettings, raw(404, ""), kLegalMissing,
                404}),
    [](const testing::TestParamInfo<Refused>& param) { return std::string(param.param.name); });

// The redirect target is given a reply that would count as a confirmed upload, so following the
// redirect would make the call succeed and trip the ASSERT. The request count then confirms that
// /elsewhere was not contacted.
TEST_F(DeviceApiTest, RedirectsAreNotFollowed)
{
    Reply redirect = raw(302, "");
    redirect.headers.append({"Location", player.url("/elsewhere").toEncoded()});
    player.setReply("POST", "/playlist", redirect);
    player.setReply("POST", "/elsewhere", Reply::json({{"status", "ok"}}));
    const auto failure = failureOf(api.sendManifest(FakePlayer::address(), player.playerPort(), Json{{"v", 1}}, {}));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), "L'écran a répondu avec une erreur (code 302).");
    EXPECT_EQ(failure->statusCode(), 302);
    EXPECT_EQ(onlyRequest().path, "/playlist");
}

// --- the upload ----------------------------------------------------------------------

TEST_F(DeviceApiTest, UploadSendsTheManifestThenEachFileWithItsType)
{
    // Pairs an upload name with the content type its part has to carry.
    struct File {
        const char* name;
        const char* type;
    };
    // Media types are chosen by extension without regard to case, so b.JPEG is image/jpeg and
    // g.MOV is video/quicktime. Just the last suffix counts: dossier.mp4.bin is not a video. A
    // missing or unknown extension falls back to application/octet-stream.
    const File files[] = {
        {"a.jpg", "image/jpeg"},  {"b.JPEG", "image/jpeg"},      {"c.png", "image/png"},
        {"d.gif", "image/gif"},   {"e.webp", "image/webp"},      {"f.mp4", "video/mp4"},
        {"g.MOV", "video/quicktime"}, {"h.m4v", "video/x-m4v"},  {"i.webm", "video/webm"},
        {"j.txt", "text/plain"},  // the platform's table
        {"k", "application/octet-stream"},
        {"l.zzzunknown", "application/octet-stream"},
        {"dossier.mp4.bin", "application/octet-stream"},
    };
    QList<PlaylistUploadFile> uploads;
    for (const File& file : files) {
        const QString name = QString::fromUtf8(file.name);
        // The local file gets a "local-" prefix, so local-a.jpg is uploaded as a.jpg. If the
        // service took the name from the path instead of the entry, the part names below would not
        // match.
        uploads.append({name, writeFile(QStringLiteral("local-") + name, "bytes of " + QByteArray(file.name))});
    }
    const Json manifest = {{"version", "2026-12-17T10:00:00Z"}, {"name", "Accueil été"}, {"items", Json::array()}};
    std::vector<std::pair<qint64, qint64>> progress;
    // The callback stores into a local by reference, which holds because runTask returns once the
    // upload is over.
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), manifest, uploads, QStringLiteral("B"),
                             [&](qint64 sent, qint64 total) { progress.emplace_back(sent, total); }));

    const FakeHttpServer::Request request = onlyRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.target, "/playlist?face=B");
    EXPECT_TRUE(request.header("Content-Type").value_or("").startsWith("multipart/form-data; boundary="));
    // Thirteen files and the manifest make fourteen parts. This has to be an ASSERT, as the loop
    // below indexes up to the last part.
    ASSERT_EQ(request.parts.size(), std::size(files) + 1);
    const FakeHttpServer::Part& first = request.parts.front();
    EXPECT_EQ(first.name, "manifest");
    EXPECT_EQ(first.fileName, "manifest.json");
    EXPECT_EQ(first.contentType, "application/json; charset=utf-8");
    // The manifest comes first and is compared as bytes, so its key order and the accented name
    // must survive the upload unchanged.
    EXPECT_EQ(first.data, QByteArray::fromStdString(manifest.dump()));
    for (size_t i = 0; i < std::size(files); ++i) {
        const FakeHttpServer::Part& part = request.parts[i + 1];
        EXPECT_EQ(part.name, files[i].name);
        EXPECT_EQ(part.fileName, files[i].name);
        EXPECT_EQ(part.contentType, files[i].type) << files[i].name;
        EXPECT_EQ(part.data, "bytes of " + QByteArray(files[i].name));
    }
    ASSERT_FALSE(progress.empty());
    // Progress counts the whole multipart body, with its boundaries and part headers, so the final
    // figures equal the size received and not the sum of the file sizes.
    EXPECT_EQ(progress.back().first, request.bodySize);
    EXPECT_EQ(progress.back().second, request.bodySize);
}

TEST_F(DeviceApiTest, UploadWithoutFaceOrFiles)
{
    runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), Json{{"v", 1}}, {}));
    const FakeHttpServer::Request request = onlyRequest();
    // With no face given the query is left out entirely, not sent as an empty "face=". The body is
    // still multipart, with the manifest as its single part.
    EXPECT_EQ(request.target, "/playlist");
    ASSERT_EQ(request.parts.size(), 1u);
    EXPECT_EQ(request.parts[0].data, R"({"v":1})");
}

// One row: a reply to an upload, and either the failure it has to cause or a null message for a
// confirmed upload. The default status lets the many rows without a code leave it out.
struct UploadReply {
    const char* name;
    Reply reply;
    const char* message;  // nullptr: confirmed
    std::optional<int> status = std::nullopt;
};
void PrintTo(const UploadReply& value, std::ostream* os) { *os << value.name; }

class DeviceApiUploadReply : public DeviceApiTest, public testing::WithParamInterface<UploadReply> {};

// A success status is not enough for an upload: the reply has to be an object whose "status" is
// exactly "ok".
TEST_P(DeviceApiUploadReply, OnlyStatusOkConfirms)
{
    player.setReply("POST", "/playlist", GetParam().reply);
    const auto failure = failureOf(api.sendManifest(FakePlayer::address(), player.playerPort(), Json::object(), {}));
    if (!GetParam().message) {
        EXPECT_FALSE(failure);
        return;
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->message(), QString::fromUtf8(GetParam().message));
    EXPECT_EQ(failure->statusCode(), GetParam().status);
}

// An unconfirmed reply is quoted in the message, in one of two ways. A reply made as JSON is
// written out again without quotes, so {"status":"OK"} appears as {status: OK}, with nested lists
// and objects done alike. One made as text is quoted as received, spaces and quotes included.
// Empty bodies and a bare JSON string have no object to look in and give the "unexpected" text,
// and an error status is handled before confirmation is considered.
INSTANTIATE_TEST_SUITE_P(
    Replies, DeviceApiUploadReply,
    testing::Values(
        UploadReply{"Json", Reply::json({{"status", "ok"}, {"files", 2}}), nullptr},
        UploadReply{"Text", Reply::text(R"({"status":"ok"})"), nullptr},
        UploadReply{"JsonCapitals", Reply::json({{"status", "OK"}}), "L'écran a répondu sans confirmer l'envoi ({status: OK})."},
        UploadReply{"JsonWrittenOut",
                    Reply::json({{"status", "erreur"}, {"n", 1}, {"r", 1.5}, {"l", {1, "a", nullptr}}, {"o", {{"k", false}}}}),
                    "L'écran a répondu sans confirmer l'envoi ({status: erreur, n: 1, r: 1.5, l: [1, a, null], o: {k: false}})."},
        UploadReply{"TextAsReceived", Reply::text(R"({ "status" : true })"),
                    R"(L'écran a répondu sans confirmer l'envoi ({ "status" : true }).)"},
        UploadReply{"NoStatus", Reply::json(Json::object()), "L'écran a répondu sans confirmer l'envoi ({})."},
        UploadReply{"Empty", Reply::text(""), "Réponse inattendue de l'écran."},
        UploadReply{"EmptyJson", Reply::text("", 200, "application/json"), "Réponse inattendue de l'écran."},
        UploadReply{"JsonString", Reply::json("ok"), "Réponse inattendue de l'écran."},
        UploadReply{"Upload400", Reply::json({{"message", "manifeste illisible"}}, 400),
                    "L'écran a rejeté la playlist : manifeste illisible", 400}),
    [](const testing::TestParamInfo<UploadReply>& param) { return std::string(param.param.name); });

TEST_F(DeviceApiTest, UploadReplyThatIsNotJson)
{
    player.setReply("POST", "/playlist", Reply::text("ok"));
    try {
        runTask(api.sendManifest(FakePlayer::address(), player.playerPort(), Json::object(), {}));
        // Reached when the upload wrongly succeeds; without it, the test would pass in silence
        // because the check sits in the handler.
        ADD_FAILURE() << "no failure";
    } catch (const DeviceApiException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Réponse illisible de l'écran."));
    }
}

// All entries are checked before a connection is opened, so a bad one late in the list does not
// leave a half-sent upload on the player.
TEST_F(DeviceApiTest, UploadChecksEveryFileBeforeSending)
{
    const QString present = writeFile("present.jpg", "x");
    struct Case {
        QList<PlaylistUploadFile> files;
        QString message;
    };
    // %1 is filled with the upload name from the list, not with the local path.
    const QString missing = QStringLiteral("Le fichier local de « %1 » est introuvable (a-t-il été déplacé ou "
                                           "supprimé depuis ?). Ré-ouvrez le programme et remplacez ce média.");
    const QString badName = QStringLiteral("Le nom de fichier « %1 » ne peut pas être envoyé à l'écran (guillemet ou "
                                           "saut de ligne).");
    // With two files gone, the first in list order is the one named: b.mp4, not c.mp4. A directory
    // counts as missing even though its path exists. The last three use a file that does exist, so
    // the name alone causes the failure: a quote or a line break would end the quoted file name in
    // the part's header early.
    const Case cases[] = {
        {{{"a.jpg", present}, {"b.mp4", dir.filePath("gone.mp4")}, {"c.mp4", dir.filePath("gone2.mp4")}},
         missing.arg("b.mp4")},
        {{{"a.jpg", present}, {"dossier", dir.path()}}, missing.arg("dossier")},
        {{{"a\"b.jpg", present}}, badName.arg("a\"b.jpg")},
        {{{"a\rb.jpg", present}}, badName.arg("a\rb.jpg")},
        {{{"a\nb.jpg", present}}, badName.arg("a\nb.jpg")},
    };
    for (const Case& c : cases) {
        const auto failure = failureOf(api.sendManifest(FakePlayer::address(), player.playerPort(), Json::object(),
                                                        c.files, QStringLiteral("A")));
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message(), c.message);
        EXPECT_EQ(failure->statusCode(), std::nullopt);
    }
    // Checked after the loop, so it covers all five cases together.
    EXPECT_EQ(player.connectionCount(), 0);
}

}  // namespace
