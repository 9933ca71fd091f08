#pragma once

#include "models/playlist_item.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class SwitchRow;

// The keys of an item's extra that ask the player to draw the programme's
// logo or clock at the top of a module.
inline const QString kHeaderLogoKey = QStringLiteral("headerLogo");
inline const QString kHeaderClockKey = QStringLiteral("headerClock");

// True only when there is an item and its extra holds the boolean true under
// `key` (a text "true", a number or no entry give false).
bool headerFlag(const std::optional<PlaylistItem>& item, const QString& key);

// A copy of the item whose extra has "headerLogo" and "headerClock" removed,
// then "headerLogo" set to true when `logo`, then "headerClock" set to true
// when `clock`; false is never written. The other entries keep their values
// and order.
PlaylistItem withHeaderFlags(const PlaylistItem& item, bool clock, bool logo);

// Two switch rows: "Logo du programme en haut" and "Heure en haut", each with
// its subtitle. A change calls `onLogoChanged` or `onClockChanged`.
class HeaderOptions : public QWidget {
    Q_OBJECT
public:
    HeaderOptions(bool logo, bool clock, std::function<void(bool)> onLogoChanged, std::function<void(bool)> onClockChanged,
                  QWidget* parent = nullptr);

    bool logo() const;
    bool clock() const;
    void setLogo(bool logo);
    void setClock(bool clock);

    // Lines the two switches up with the other rows of an editor's column.
    void lineUpWithFields();

    SwitchRow* logoRow() const { return logoRow_; }
    SwitchRow* clockRow() const { return clockRow_; }

private:
    std::function<void(bool)> onLogoChanged_;
    std::function<void(bool)> onClockChanged_;
    SwitchRow* logoRow_;
    SwitchRow* clockRow_;
};
