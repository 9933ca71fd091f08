#include "ui/cam16.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kWhitePoint[3] = {95.047, 100.0, 108.883};

// XYZ to the CAM16 cone space and back.
constexpr double kXyzToCam16Rgb[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};
constexpr double kCam16RgbToXyz[3][3] = {
    {1.8620678, -1.0112547, 0.14918678},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.0158415, -0.03412294, 1.0499644},
};

int signum(double x)
{
    return x < 0.0 ? -1 : (x == 0.0 ? 0 : 1);
}

Cam16::Viewing makeViewing()
{
    const double adaptingLuminance = 200.0 / kPi * ColorMath::yFromLstar(50.0) / 100.0;
    const double backgroundLstar = 50.0;
    const double surround = 2.0;

    double rgbW[3];
    for (int i = 0; i < 3; ++i) {
        rgbW[i] = kXyzToCam16Rgb[i][0] * kWhitePoint[0] + kXyzToCam16Rgb[i][1] * kWhitePoint[1]
            + kXyzToCam16Rgb[i][2] * kWhitePoint[2];
    }
    const double f = 0.8 + surround / 10.0;
    const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);

    Cam16::Viewing v{};
    v.nc = f;
    v.c = c;
    for (int i = 0; i < 3; ++i)
        v.rgbD[i] = d * (100.0 / rgbW[i]) + 1.0 - d;

    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4f = 1.0 - k4;
    v.fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
    v.flRoot = std::pow(v.fl, 0.25);
    v.n = ColorMath::yFromLstar(backgroundLstar) / kWhitePoint[1];
    v.z = 1.48 + std::sqrt(v.n);
    v.nbb = 0.725 / std::pow(v.n, 0.2);
    v.ncb = v.nbb;

    double rgbA[3];
    for (int i = 0; i < 3; ++i) {
        const double factor = std::pow(v.fl * v.rgbD[i] * rgbW[i] / 100.0, 0.42);
        rgbA[i] = 400.0 * factor / (factor + 27.13);
    }
    v.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * v.nbb;
    return v;
}

} // namespace

namespace ColorMath {

double linearized(int component)
{
    const double normalized = component / 255.0;
    if (normalized <= 0.040449936)
        return normalized / 12.92 * 100.0;
    return std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return std::clamp(static_cast<int>(std::round(value * 255.0)), 0, 255);
}

double yFromLstar(double lstar)
{
    if (lstar > 8.0) {
        const double root = (lstar + 16.0) / 116.0;
        return root * root * root * 100.0;
    }
    return lstar / (24389.0 / 27.0) * 100.0;
}

double lstarFromY(double y)
{
    const double ratio = y / 100.0;
    if (ratio <= 216.0 / 24389.0)
        return 24389.0 / 27.0 * ratio;
    return 116.0 * std::cbrt(ratio) - 16.0;
}

double lstarFromArgb(quint32 argb)
{
    const double y = 0.2126 * linearized((argb >> 16) & 0xff) + 0.7152 * linearized((argb >> 8) & 0xff)
        + 0.0722 * linearized(argb & 0xff);
    return lstarFromY(y);
}

quint32 argbFromLstar(double lstar)
{
    const int component = delinearized(yFromLstar(lstar));
    return argbFromRgb(component, component, component);
}

quint32 argbFromRgb(int red, int green, int blue)
{
    return 0xff000000u | (quint32(red & 0xff) << 16) | (quint32(green & 0xff) << 8) | quint32(blue & 0xff);
}

double sanitizeDegrees(double degrees)
{
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0.0)
        degrees += 360.0;
    return degrees;
}

} // namespace ColorMath

const Cam16::Viewing& Cam16::viewing()
{
    static const Viewing v = makeViewing();
    return v;
}

Cam16 Cam16::fromArgb(quint32 argb)
{
    const Viewing& vc = viewing();
    const double red = ColorMath::linearized((argb >> 16) & 0xff);
    const double green = ColorMath::linearized((argb >> 8) & 0xff);
    const double blue = ColorMath::linearized(argb & 0xff);
    const double x = 0.41233895 * red + 0.35762064 * green + 0.18051042 * blue;
    const double y = 0.2126 * red + 0.7152 * green + 0.0722 * blue;
    const double z = 0.01932141 * red + 0.11916382 * green + 0.95034478 * blue;

    double adapted[3];
    for (int i = 0; i < 3; ++i) {
        const double cone = kXyzToCam16Rgb[i][0] * x + kXyzToCam16Rgb[i][1] * y + kXyzToCam16Rgb[i][2] * z;
        const double discounted = vc.rgbD[i] * cone;
        const double af = std::pow(vc.fl * std::fabs(discounted) / 100.0, 0.42);
        adapted[i] = signum(discounted) * 400.0 * af / (af + 27.13);
    }
    const double ra = adapted[0], ga = adapted[1], ba = adapted[2];

    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;   // redness-greenness
    const double b = (ra + ga - 2.0 * ba) / 9.0;            // yellowness-blueness
    const double u = (20.0 * ra + 20.0 * ga + 21.0 * ba) / 20.0;
    const double p2 = (40.0 * ra + 20.0 * ga + ba) / 20.0;

    const double hue = ColorMath::sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double hueRadians = hue * kPi / 180.0;
    const double ac = p2 * vc.nbb;

    Cam16 cam;
    cam.hue = hue;
    cam.j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    cam.q = 4.0 / vc.c * std::sqrt(cam.j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    cam.chroma = alpha * std::sqrt(cam.j / 100.0);
    cam.m = cam.chroma * vc.flRoot;
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    cam.jstar = (1.0 + 100.0 * 0.007) * cam.j / (1.0 + 0.007 * cam.j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m);
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

Cam16 Cam16::fromJch(double j, double chroma, double hue)
{
    const Viewing& vc = viewing();
    Cam16 cam;
    cam.hue = hue;
    cam.chroma = chroma;
    cam.j = j;
    cam.q = 4.0 / vc.c * std::sqrt(j / 100.0) * (vc.aw + 4.0) * vc.flRoot;
    cam.m = chroma * vc.flRoot;
    const double alpha = chroma / std::sqrt(j / 100.0);
    cam.s = 50.0 * std::sqrt(alpha * vc.c / (vc.aw + 4.0));
    const double hueRadians = hue * kPi / 180.0;
    cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * cam.m);
    cam.astar = mstar * std::cos(hueRadians);
    cam.bstar = mstar * std::sin(hueRadians);
    return cam;
}

quint32 Cam16::toArgb() const
{
    const Viewing& vc = viewing();
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const double adapted[3] = {
        (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
        (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
        (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0,
    };
    double cone[3];
    for (int i = 0; i < 3; ++i) {
        const double base = std::max(0.0, 27.13 * std::fabs(adapted[i]) / (400.0 - std::fabs(adapted[i])));
        cone[i] = signum(adapted[i]) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42) / vc.rgbD[i];
    }
    double xyz[3];
    for (int i = 0; i < 3; ++i)
        xyz[i] = kCam16RgbToXyz[i][0] * cone[0] + kCam16RgbToXyz[i][1] * cone[1] + kCam16RgbToXyz[i][2] * cone[2];

    const double linR = 3.2413774792388685 * xyz[0] - 1.5376652402851851 * xyz[1] - 0.49885366846268053 * xyz[2];
    const double linG = -0.9691452513005321 * xyz[0] + 1.8758853451067872 * xyz[1] + 0.04156585616912061 * xyz[2];
    const double linB = 0.05562093689691305 * xyz[0] - 0.20395524564742123 * xyz[1] + 1.0571799111220335 * xyz[2];
    return ColorMath::argbFromRgb(ColorMath::delinearized(linR), ColorMath::delinearized(linG),
                                  ColorMath::delinearized(linB));
}
