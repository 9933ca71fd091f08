#pragma once

#include "platform/clipboard.h"

// The system clipboard through QGuiApplication::clipboard().
class QtClipboard : public Clipboard {
public:
    void setText(const QString& text) override;
};
