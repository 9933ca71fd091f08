#pragma once

#include <QtGlobal>

// A colour in the CAM16 colour appearance model, seen under the standard
// viewing conditions of Material colour tooling: D65 white, an adapting
// luminance of 200/π·Y(L*=50)/100, a mid-grey background (L* 50), an average
// surround and no discounting of the illuminant.
struct Cam16 {
    double hue = 0.0;     // degrees, 0 <= hue < 360
    double chroma = 0.0;
    double j = 0.0;       // lightness
    double q = 0.0;       // brightness
    double m = 0.0;       // colourfulness
    double s = 0.0;       // saturation
    double jstar = 0.0;   // CAM16-UCS coordinates
    double astar = 0.0;
    double bstar = 0.0;

    static Cam16 fromArgb(quint32 argb);
    static Cam16 fromJch(double j, double chroma, double hue);
    quint32 toArgb() const;

    // The constants of the standard viewing conditions, shared with the HCT solver.
    struct Viewing {
        double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
        double rgbD[3];
    };
    static const Viewing& viewing();
};

// Small colour-space helpers of the same family.
namespace ColorMath {
double linearized(int component);           // 0..255 -> 0..100
int delinearized(double component);         // 0..100 -> 0..255, rounded and clamped
double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(quint32 argb);
quint32 argbFromLstar(double lstar);
quint32 argbFromRgb(int red, int green, int blue);
double sanitizeDegrees(double degrees);
}
