#pragma once

#include <QtGlobal>

// A colour by hue and chroma (from CAM16) and tone (L*), the space in which
// Material colour schemes are built. Constructing from hue, chroma and tone
// finds the closest sRGB colour: hue and tone are kept, chroma is reduced
// when the requested one lies outside sRGB.
class Hct {
public:
    Hct(double hue, double chroma, double tone);
    static Hct fromArgb(quint32 argb);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    quint32 toArgb() const { return argb_; }

    // The sRGB colour with the given hue, chroma and tone, or the nearest one
    // with the highest chroma available at that hue and tone.
    static quint32 solveToArgb(double hue, double chroma, double tone);

private:
    explicit Hct(quint32 argb);

    quint32 argb_ = 0;
    double hue_ = 0.0;
    double chroma_ = 0.0;
    double tone_ = 0.0;
};
