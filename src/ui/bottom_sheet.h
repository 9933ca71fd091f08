#pragma once

#include "ui/pending_work.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <optional>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class ListRow;

// A modal sheet that rises from the bottom of the main window, over a dimmed
// scrim. It is drawn inside the window (a QDialog used as a child widget):
// while it is shown the rest of the window is disabled; a click on the scrim
// or Escape closes it without a value (QDialog::Rejected). It is as high as
// its content and may grow to the window's full height (or the fraction set),
// its content scrolling beyond that. At most 640 px wide, centred.
//
//   auto* sheet = new BottomSheet(this);
//   sheet->addOption("tv", "Salle 1", {}, QVariant::fromValue(id));
//   const std::optional<QVariant> choice = co_await sheet->awaitResult();
//   sheet->deleteLater();
//
// Do not set Qt::WA_DeleteOnClose on it; delete it after the await.
//
// A sheet drawn inside the window does not stop the window's close: a sheet
// where the operator types tells what is unsaved with setUnsavedInput(), and
// counts then as unsaved work of the page it was opened from, with that
// page's line in the question (see PendingWork).
class BottomSheet : public QDialog, public PendingWork {
    Q_OBJECT
public:
    explicit BottomSheet(QWidget* anyWidgetInWindow);
    ~BottomSheet() override;

    QWidget* content() const { return content_; }
    QVBoxLayout* contentLayout() const { return contentLayout_; }

    void setMaximumHeightFraction(double fraction);  // of the window's height; 1.0 by default
    void setDragHandleVisible(bool visible);

    // A heading that cannot be chosen: a bold title and an optional text.
    void addHeading(const QString& title, const QString& text = {});
    // A row that closes the sheet with `value` when chosen.
    ListRow* addOption(const QString& iconName, const QString& title, const QString& subtitle, const QVariant& value);

    // Closes the sheet with `value` (QDialog::Accepted).
    void finishWith(const QVariant& value);
    QVariant value() const { return value_; }

    // Opens the sheet and completes when it closes: with the value given to
    // finishWith() (or an option), or nullopt when it was dismissed.
    QCoro::Task<std::optional<QVariant>> awaitResult();

    void setVisible(bool visible) override;

    // While the sheet is shown and `unsaved` holds, closing the window would
    // lose what the operator entered in it.
    void setUnsavedInput(std::function<bool()> unsaved) { unsaved_ = std::move(unsaved); }
    bool hasUnsavedChanges() const override;
    // The line of the page the sheet was opened from.
    QString unsavedChangesText() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place();
    void coverWindow();
    void uncoverWindow();

    QPointer<QWidget> window_;
    QPointer<QWidget> opener_;
    std::function<bool()> unsaved_;
    QPointer<QWidget> scrim_;
    QWidget* handle_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    double maxFraction_ = 1.0;
    QVariant value_;
    QList<QPointer<QWidget>> disabled_;
    QPointer<QWidget> previousFocus_;
    bool covering_ = false;
};
