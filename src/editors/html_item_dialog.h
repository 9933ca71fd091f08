#pragma once

#include "editors/item_editor_dialog.h"

#include <QString>

#include <optional>

class QLabel;
class QLineEdit;
class SwitchRow;

// The editor of a web page item: the page's address, shown full screen by
// the player, either for a fixed time or, on a touch screen, as a freely
// browsable page that stays until nobody has touched the screen for the
// duration (then it is reloaded and the next item comes).
class HtmlItemDialog : public ItemEditorDialog {
    Q_OBJECT
public:
    static constexpr qint64 kDefaultDuration = 15;
    // What the touch mode turns an untouched default duration into.
    static constexpr qint64 kTouchDuration = 300;

    static QCoro::Task<std::optional<PlaylistItem>> show(QWidget* context,
                                                         std::optional<PlaylistItem> initial = std::nullopt);
    using QWidget::show;

    HtmlItemDialog(std::optional<PlaylistItem> initial, QWidget* parent = nullptr);

    // The typed address with the blanks around it removed; none when nothing
    // is left; unchanged when it begins with "http://" or "https://" (as
    // written, case included); else "https://" in front of it.
    static std::optional<QString> normalizedUrl(const QString& typed);

    bool isInteractive() const { return interactive_; }
    // Turns the touch mode on or off; turning it on changes a duration of
    // exactly "15" into "300".
    void setInteractive(bool value);

    QLineEdit* urlField() const { return url_; }
    QLabel* openedAsNote() const { return openedAs_; }
    SwitchRow* touchSwitch() const { return touch_; }
    QLabel* durationLabel() const { return durationLabel_; }

protected:
    bool canSave() const override;
    void refresh() override;
    void save() override;

private:
    bool interactive_;
    QLineEdit* url_;
    QLabel* openedAs_;
    SwitchRow* touch_;
    QLabel* durationLabel_ = nullptr;
};
