#include "ui/tonal_palette.h"

#include "ui/cam16.h"
#include "ui/hct.h"

TonalPalette::TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}

TonalPalette TonalPalette::fromArgb(quint32 argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    return TonalPalette(cam.hue, cam.chroma);
}

quint32 TonalPalette::tone(double tone) const
{
    return Hct::solveToArgb(hue_, chroma_, tone);
}
