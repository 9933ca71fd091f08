#pragma once

#include "ui/material_button.h"

class CircularProgress;

// The full-width filled button "Envoyer à l'écran" at the bottom of the pages
// that send to a player. While a sending runs its send icon gives way to a
// small white turning circle (18 px, stroke 2).
class SendButton : public MaterialButton {
    Q_OBJECT
public:
    explicit SendButton(QWidget* parent = nullptr);

    void setSending(bool sending);
    bool isSending() const { return sending_; }
    CircularProgress* spinner() const { return spinner_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeSpinner();

    CircularProgress* spinner_;
    bool sending_ = false;
};
