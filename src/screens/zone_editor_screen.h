#pragma once

#include "models/device.h"
#include "models/saved_playlist.h"
#include "models/zone_template.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class AppBar;
class DeviceApi;
class LocalStore;
class QStackedWidget;
class QVBoxLayout;
class FlowLayout;
class QLabel;
class SendButton;

// "Écran divisé en zones": lays stored programmes out in the zones of one of
// the six templates and sends the layout to one player as a zone manifest.
// Nothing is stored: the layout lives only while the page is shown.
class ZoneEditorScreen : public QWidget {
    Q_OBJECT
public:
    explicit ZoneEditorScreen(Device device, QWidget* parent = nullptr);
    ~ZoneEditorScreen() override;

    bool isLoading() const { return loading_; }
    bool isSending() const { return sending_; }
    const ZoneTemplateOption& currentTemplate() const { return template_; }
    const QList<std::optional<SavedPlaylist>>& zones() const { return zones_; }
    const QList<SavedPlaylist>& programmes() const { return programmes_; }
    SendButton* sendButton() const { return sendButton_; }

    void selectTemplate(const ZoneTemplateOption& option);

signals:
    void loaded();

private:
    QCoro::Task<void> load();
    QCoro::Task<void> assignZone(int index);
    QCoro::Task<void> send();
    void refresh();

    Device device_;
    std::unique_ptr<DeviceApi> api_;
    std::shared_ptr<LocalStore> store_;
    QList<SavedPlaylist> programmes_;
    bool loading_ = true;
    bool sending_ = false;
    ZoneTemplateOption template_;
    QList<std::optional<SavedPlaylist>> zones_;

    QStackedWidget* body_;
    FlowLayout* templates_;
    QLabel* zonesHeading_;
    QVBoxLayout* zoneCards_;
    SendButton* sendButton_;
};
