#pragma once

#include "models/legal_board_config.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QPainter;

// A rubric's icon: a square with corners rounded by 0.28 x its side showing
// the rubric's own picture (when its file exists) over a background of the
// chosen mode ("color": a gradient of the colour, "white", "none"), or else
// the pictogram in white on the gradient, or else the name's first letter.
class LegalIconTile : public QWidget {
    Q_OBJECT
public:
    LegalIconTile(std::optional<QString> picto, std::optional<QString> picturePath, QString backgroundMode,
                  QColor color, int size, QString name, QWidget* parent = nullptr);

    // The tile of a rubric: its pictogram, its own picture found through the
    // board's files, its background mode and its colour (#2C5D8A when
    // unreadable).
    static LegalIconTile* forRubric(const LegalRubric& rubric, const LegalFileMap& files, int size,
                                    QWidget* parent = nullptr);
    // Shows another rubric's tile (a line of a list made for another rubric).
    void showRubric(const LegalRubric& rubric, const LegalFileMap& files, int size);
    // The path of the rubric's own picture in the board's files (empty when none).
    static QString picturePath(const LegalRubric& rubric, const LegalFileMap& files);

    static void paintTile(QPainter* painter, const QRectF& square, const std::optional<QString>& picto,
                          const std::optional<QString>& picturePath, const QString& backgroundMode,
                          const QColor& color, const QString& name);

    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> picto_;
    std::optional<QString> picturePath_;
    QString backgroundMode_;
    QColor color_;
    int size_;
    QString name_;
};
