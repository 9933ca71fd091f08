#pragma once

#include "models/device.h"
#include "services/device_api.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

class AppBar;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
class IconButton;

// What the legal mail settings and the outage alerts pages share: a full
// page with its own player client that lists every stored player with the
// state it reports for the function (read from its "/info"), lets the
// operator tick the players that answered, and shows each player's result
// line after an operation. The form below the players belongs to the page.
class LegalPlayersPage : public QWidget {
    Q_OBJECT
public:
    // How one player answered for the function.
    enum class Reach { checking, ok, oldPlayer, offline };

    struct Board {
        Device device;
        Reach reach = Reach::checking;
        std::optional<nlohmann::ordered_json> state;  // the object the player last reported
        bool ticked = false;
        std::optional<QString> result;  // the line of the last operation
        bool succeeded = false;
    };

    ~LegalPlayersPage() override;

    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    const QList<Board>& boards() const { return boards_; }
    AppBar* appBar() const { return appBar_; }
    // The row of a player (its tick box, lines and refresh button).
    QWidget* rowAt(int index) const;
    QCheckBox* tickBox(int index) const;
    IconButton* refreshButton(int index) const;

    // "05/03 à 09:07": day/month and hours:minutes in local time; empty when
    // the text is not a date and time.
    static QString moment(const nlohmann::ordered_json& isoText);

    // Tests: the time-outs of the page's player client.
    static void setTimeoutsForTesting(std::optional<DeviceApiTimeouts> timeouts);

signals:
    // Once the stored players are read and listed.
    void loaded();
    // After each change of a row or of the busy state.
    void changed();

protected:
    LegalPlayersPage(const QString& title, QWidget* parent);

    // Builds the page once: the intro text, "Bornes", the rows, then what
    // `form` adds; starts reading the players.
    void build(const QString& intro, QVBoxLayout* form);
    static QWidget* sectionTitle(const QString& text, QWidget* parent);

    virtual QCoro::Task<std::optional<nlohmann::ordered_json>> readState(DeviceApi& api, Device device) = 0;
    virtual QString stateLine(const nlohmann::ordered_json& state) const = 0;
    // A state object has just been read for the entry at `index`.
    virtual void stateRead(int index) { Q_UNUSED(index); }
    // The busy state changed: enable or disable the page's own controls.
    virtual void busyChanged() {}

    // The entries ticked whose reach is ok, in list order.
    QList<int> selected() const;

    // One request to one player: completes with none when it went through,
    // or with the message of a refusal decided before sending.
    using Call = std::function<QCoro::Task<std::optional<QString>>(std::shared_ptr<DeviceApi> api, Device device,
                                                                   int index)>;
    // The row's line once its request ended: none after a success, else the
    // failure's message.
    using Report = std::function<void(int index, const std::optional<QString>& failure)>;
    // Runs `call` for each entry of `chosen`, one player after the other,
    // and reports each outcome while the page is shown. Every failure of a
    // call (the player client's or any other) becomes a message; the loop
    // reaches the remaining players even when the page is left meanwhile.
    QCoro::Task<void> sendToEach(QList<int> chosen, Call call, Report report);
    void setBusy(bool busy);
    void setResult(int index, std::optional<QString> line, bool succeeded);
    void setState(int index, std::optional<nlohmann::ordered_json> state);
    QCoro::Task<void> refreshEntry(int index);
    void snack(const QString& text);
    Board& boardAt(int index) { return boards_[index]; }
    void updateRow(int index);

private:
    struct RowViews;

    QCoro::Task<void> load();

    std::shared_ptr<DeviceApi> api_;
    QList<Board> boards_;
    QList<std::shared_ptr<RowViews>> rows_;
    bool loading_ = true;
    bool busy_ = false;

    AppBar* appBar_;
    QStackedWidget* body_;
    QVBoxLayout* rowsHost_ = nullptr;
    QLabel* noPlayer_ = nullptr;
};
