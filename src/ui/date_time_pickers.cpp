#include "ui/date_time_pickers.h"

#include "ui/dialogs.h"
#include "ui/message_dialog.h"

#include <QCalendarWidget>
#include <QToolButton>
#include <QLocale>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace {

QWidget* ownerOf(QWidget* context)
{
    // Parented to the window, so that the caller's widget going away does not
    // take the awaited dialog with it.
    return context ? context->window() : nullptr;
}

} // namespace

QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last, QString heading,
                                           QString okText)
{
    auto* dialog =
        new MessageDialog(ownerOf(context), heading.isEmpty() ? QStringLiteral("Choisir une date") : heading);
    auto* calendar = new QCalendarWidget(dialog);
    calendar->setLocale(QLocale(QLocale::French, QLocale::France));
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(qBound(first, initial, last));
    calendar->setAccessibleName(QStringLiteral("Calendrier"));
    // The month arrows show an icon only: they are named like the other icon buttons.
    const std::pair<const char*, QString> arrows[] = {{"qt_calendar_prevmonth", QStringLiteral("Mois précédent")},
                                                      {"qt_calendar_nextmonth", QStringLiteral("Mois suivant")}};
    for (const auto& [objectName, label] : arrows) {
        if (auto* arrow = calendar->findChild<QToolButton*>(QLatin1String(objectName))) {
            arrow->setToolTip(label);
            arrow->setAccessibleName(label);
        }
    }
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    dialog->contentLayout()->addWidget(calendar);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->addButton(okText.isEmpty() ? QStringLiteral("OK") : okText, QDialog::Accepted, true);
    calendar->setFocus();

    const int code = co_await awaitDialog(dialog);
    std::optional<QDate> result;
    if (code == QDialog::Accepted)
        result = calendar->selectedDate();
    dialog->deleteLater();
    co_return result;
}

QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial)
{
    auto* dialog = new MessageDialog(ownerOf(context), QStringLiteral("Choisir une heure"));
    auto* editor = new QTimeEdit(QTime(initial.hour(), initial.minute()), dialog);
    editor->setDisplayFormat(QStringLiteral("HH:mm"));
    editor->setAccessibleName(QStringLiteral("Heure"));
    QFont f = editor->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    editor->setFont(f);
    dialog->contentLayout()->addWidget(editor, 0, Qt::AlignHCenter);
    dialog->addButton(QStringLiteral("Annuler"), QDialog::Rejected);
    dialog->addButton(QStringLiteral("OK"), QDialog::Accepted, true);
    editor->setFocus();

    const int code = co_await awaitDialog(dialog);
    std::optional<QTime> result;
    if (code == QDialog::Accepted)
        result = QTime(editor->time().hour(), editor->time().minute());
    dialog->deleteLater();
    co_return result;
}
