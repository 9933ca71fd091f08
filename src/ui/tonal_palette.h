#pragma once

#include <QtGlobal>

// All tones (0 = black .. 100 = white) of one hue at one chroma.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma);
    static TonalPalette fromArgb(quint32 argb);  // the hue and chroma of that colour

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    quint32 tone(double tone) const;

private:
    double hue_;
    double chroma_;
};
