#pragma once

#include "platform/clipboard.h"

#include <QStringList>

// Clipboard that keeps what was written.
class FakeClipboard : public Clipboard {
public:
    void setText(const QString& text) override { history_ << text; }

    QString text() const { return history_.isEmpty() ? QString() : history_.last(); }
    const QStringList& history() const { return history_; }

private:
    QStringList history_;
};
