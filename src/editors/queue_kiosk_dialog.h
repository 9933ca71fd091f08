#pragma once

#include "editors/item_editor_dialog.h"
#include "models/device.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

class BusyButton;
class SegmentedChoice;
class LightDarkPicker;
class MaterialButton;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QVBoxLayout;
class TicketTestPrint;

// The editor of a ticket kiosk ("queue_kiosk"): the reception's touch screen
// where clients take a number. It composes which player is the waiting-room
// screen, the welcome title, the questions asked, the services offered, the
// QR code, the printing and the printer, and the theme, kept under "kiosk" in
// the item's extra. With a network printer it prints a test ticket.
class QueueKioskDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    static constexpr int kMaxServices = 12;
    static constexpr int kServiceNameLength = 40;
    static constexpr qint64 kMinDuration = 10;
    static constexpr qint64 kDefaultDuration = 3600;
    static constexpr QRgb kSuccessColor = 0xFF388E3C;
    static constexpr QRgb kFailureColor = 0xFFEF6C00;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context, std::optional<PlaylistItem> initial = {});
    using QWidget::show;

    explicit QueueKioskDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    bool isLoadingDevices() const { return loadingDevices_; }
    const QList<Device>& devices() const { return devices_; }
    const std::optional<Json>& server() const { return server_; }
    const QStringList& services() const { return services_; }
    bool isNetwork() const { return network_; }
    bool isTesting() const { return testing_; }
    const std::optional<QString>& testMessage() const { return testMessage_; }

    QComboBox* serverBox() const { return serverBox_; }
    QPlainTextEdit* footerField() const { return footer_; }
    // "USB" (value "usb") or "Réseau" (value "network").
    SegmentedChoice* printerModeChoice() const { return printerMode_; }
    BusyButton* testButton() const { return testButton_; }
    QLabel* testLabel() const { return testLabel_; }
    QLabel* noServiceNote() const { return noServiceNote_; }
    MaterialButton* addServiceButton() const { return addService_; }
    LightDarkPicker* themePicker() const { return themePicker_; }
    // The service rows as shown (each a ListRow with "Monter", "Descendre"
    // and "Retirer").
    QList<QWidget*> serviceRows() const;
    // The sections shown or hidden by the switches.
    QWidget* servicesSection() const { return servicesSection_; }
    QWidget* headerSection() const { return headerSection_; }
    QWidget* printSection() const { return printSection_; }
    QWidget* networkSection() const { return networkSection_; }
    QWidget* usbSection() const { return usbSection_; }

    // The duration saved: the field's whole number when it is 10 or more,
    // else 3600.
    qint64 durationSeconds() const;

    // Adds a service (none) or renames one, through its sub-dialog.
    QCoro::Task<void> editService(std::optional<int> index);
    // Moves a service one place up (-1) or down (+1).
    void moveService(int index, int step);
    // Prints the test ticket at the printer address typed; the test runs on
    // its own and is returned (none when the address is badly written).
    QPointer<TicketTestPrint> testPrint();

protected:
    void refresh() override;
    void save() override;

private:
    QCoro::Task<void> loadDevices();
    void chooseServer(int index);
    void setNetwork(bool network);
    void clearTestMessage();
    void rebuildServerBox();
    void rebuildServiceRows();

    Json cfg_;
    bool askName_ = true;
    bool askService_ = false;
    bool qr_ = true;
    bool print_ = true;
    bool network_ = false;
    QStringList services_;
    QString theme_;
    std::optional<Json> server_;
    QList<Device> devices_;
    bool loadingDevices_ = true;
    bool testing_ = false;
    std::optional<QString> testMessage_;
    // What the waiting-room choice and the service rows were built from.
    std::optional<QPair<qsizetype, QString>> serverBoxBuiltFor_;
    std::optional<QStringList> shownServices_;

    QComboBox* serverBox_;
    QLineEdit* title_;
    QWidget* servicesSection_;
    QVBoxLayout* serviceList_;
    QLabel* noServiceNote_;
    MaterialButton* addService_;
    QWidget* headerSection_;
    QLineEdit* header_;
    QWidget* printSection_;
    QPlainTextEdit* footer_;
    SegmentedChoice* printerMode_;
    QWidget* networkSection_;
    QLineEdit* printerIp_;
    BusyButton* testButton_;
    QLabel* testLabel_;
    QWidget* usbSection_;
    QLineEdit* printer_;
    LightDarkPicker* themePicker_;
};
