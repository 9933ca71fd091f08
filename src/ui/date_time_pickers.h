#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QTime>

#include <optional>

class QWidget;

// The date picker: a month calendar limited to first..last and started on
// `initial` (held within them), with "Annuler" and "OK". Completes with the
// selected day, none when cancelled or dismissed. A caller may give its own
// heading and confirming button.
QCoro::Task<std::optional<QDate>> pickDate(QWidget* context, QDate initial, QDate first, QDate last,
                                           QString heading = {}, QString okText = {});

// The time picker: hours and minutes on 24 hours, started on `initial`, with
// "Annuler" and "OK". Completes with the time (seconds at 0), none when
// cancelled or dismissed.
QCoro::Task<std::optional<QTime>> pickTime(QWidget* context, QTime initial);
