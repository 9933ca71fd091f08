#pragma once

#include "models/device.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class AppBar;
class Card;
class ChipGroup;
class DeviceApi;
class WaitingPane;

// The counter agent's remote for the waiting queue that a player runs: the
// number served at the agent's desk, the next number or ticket, the people
// waiting and the last calls, and the agent's actions (next, a given number,
// a waiting ticket, call again, received, absent, start again from 001).
// It reads the queue when it opens and quietly every 10 s. Requests are
// numbered: an answer is applied only when no answer of a later request has
// been applied before it.
//
// It remembers the last player opened (for the players tab's "Guichet") and,
// per player, the agent's queue and desk. Standalone (opened by "Guichet"),
// its title bar offers "Autre écran", which pops the page with QVariant(true);
// otherwise the page pops without a result.
class QueueAgentScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kPollInterval{10000};

    // The period of the quiet reads of screens made from now on (tests
    // shorten it); kPollInterval by default.
    static void setPollInterval(std::chrono::milliseconds interval);
    static std::chrono::milliseconds pollInterval();

    // The preference holding the id of the last player opened.
    static const QString& lastDeviceKey();
    // The preference holding a player's queue and desk: the id as it is when
    // made only of ASCII letters, digits and "-", percent-encoded otherwise
    // (so that no id can reach another key or make a settings group).
    static QString prefsKey(const QString& deviceId);

    // A waiting ticket's name, service, arrival time and waiting time joined
    // by " · "; none when it has none of them.
    static std::optional<QString> ticketDetails(const nlohmann::ordered_json& ticket,
                                                const QDateTime& now = QDateTime::currentDateTime());

    QueueAgentScreen(Device device, bool standalone, QWidget* parent = nullptr);
    ~QueueAgentScreen() override;

    const Device& device() const { return device_; }
    bool isStandalone() const { return standalone_; }
    bool isBusy() const { return busy_; }
    const std::optional<nlohmann::ordered_json>& data() const { return data_; }
    const std::optional<QString>& error() const { return error_; }
    const QString& queue() const { return queue_; }
    const std::optional<QString>& desk() const { return desk_; }

    AppBar* appBar() const { return appBar_; }
    QPushButton* otherScreenButton() const { return otherScreenButton_; }  // nullptr unless standalone
    QTimer* pollTimer() const { return pollTimer_; }
    // The page shown: the waiting page (indicator or failure text) or the queue.
    QWidget* currentBody() const;
    WaitingPane* waitingPage() const { return waitingPage_; }
    QWidget* queuePage() const { return queuePage_; }

    Card* setupCard() const { return setupCard_; }
    QWidget* deskRow() const { return deskRow_; }
    QComboBox* deskBox() const { return deskBox_; }
    ChipGroup* queueChips() const { return queueChips_; }  // nullptr with fewer than two queues
    QLabel* currentLabel() const { return currentLabel_; }
    QLabel* currentDetails() const { return currentDetails_; }
    QPushButton* receivedButton() const { return receivedButton_; }
    QPushButton* absentButton() const { return absentButton_; }
    QLabel* waitingCount() const { return waitingCount_; }
    QPushButton* nextButton() const { return nextButton_; }
    // The main button's lines: what it does, the next one, the next ticket's
    // details (the full text; the label shows at most two lines of it).
    QLabel* nextTitle() const { return nextTitle_; }
    QLabel* nextValue() const { return nextValue_; }
    QLabel* nextDetails() const { return nextDetails_; }
    QString nextDetailsText() const;
    QPushButton* recallButton() const { return recallButton_; }
    QPushButton* callNumberButton() const { return callNumberButton_; }
    QLabel* errorText() const { return errorText_; }
    QLabel* waitingHeading() const { return waitingHeading_; }
    QPushButton* resetButton() const { return resetButton_; }

    // One entry per waiting ticket shown, oldest first: its label, then its
    // details when it has any.
    QList<QStringList> waitingTexts() const;
    // The "Appeler" button of each waiting ticket shown, in the same order.
    QList<QPushButton*> waitingCallButtons() const;
    // One entry per call shown under "Derniers appels": the number, the name
    // when there is one, and the desk.
    QList<QStringList> historyTexts() const;

private:
    QCoro::Task<void> send(std::optional<nlohmann::ordered_json> body, bool quiet = false);
    QCoro::Task<void> callNumber();
    QCoro::Task<void> reset();
    void rememberDevice();
    void restore();
    void remember();
    void apply(nlohmann::ordered_json answer);
    void sendAction(nlohmann::ordered_json body);
    void refresh();
    void refreshChoices();
    void refreshWaitingList();
    void refreshHistory();
    QString deskOrEmpty() const;

    Device device_;
    bool standalone_;
    std::unique_ptr<DeviceApi> api_;
    std::optional<nlohmann::ordered_json> data_;
    std::optional<QString> error_;
    bool busy_ = false;
    std::optional<QString> desk_;
    QString queue_;
    int requestCounter_ = 0;
    int lastApplied_ = 0;
    bool closed_ = false;

    AppBar* appBar_;
    QPushButton* otherScreenButton_ = nullptr;
    QTimer* pollTimer_;
    QStackedWidget* body_;
    WaitingPane* waitingPage_;
    QWidget* queuePage_;
    Card* setupCard_;
    QWidget* deskRow_;
    QComboBox* deskBox_;
    QWidget* chipsHolder_;
    ChipGroup* queueChips_ = nullptr;
    QStringList chipLetters_;
    QStringList chipLabels_;
    QLabel* currentLabel_;
    QLabel* currentDetails_;
    QWidget* doneRow_;
    QPushButton* receivedButton_;
    QPushButton* absentButton_;
    QLabel* waitingCount_;
    QPushButton* nextButton_;
    QLabel* nextTitle_;
    QLabel* nextValue_;
    QLabel* nextDetails_;
    QPushButton* recallButton_;
    QPushButton* callNumberButton_;
    QLabel* errorText_;
    QLabel* waitingHeading_;
    QWidget* waitingList_;
    QVBoxLayout* waitingLayout_;
    nlohmann::ordered_json waitingShown_;
    QList<QPushButton*> waitingButtons_;
    QList<bool> waitingCallable_;
    QWidget* historyList_;
    QVBoxLayout* historyLayout_;
    nlohmann::ordered_json historyShown_;
    QPushButton* resetButton_;
};
