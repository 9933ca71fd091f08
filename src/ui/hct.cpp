#include "ui/hct.h"

#include "ui/cam16.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

// The solver works in linear sRGB (0..100 per channel). It first tries to
// reach the requested J by Newton iteration along the requested hue and
// chroma; when that leaves the sRGB cube it looks for the colour of the
// requested hue on the cube's surface at the requested luminance, by
// bisection over the planes where a channel's 8-bit value changes.

namespace {

constexpr double kPi = std::numbers::pi;

struct Vec3 {
    double v[3];
    double operator[](int i) const { return v[i]; }
};

// Linear sRGB -> CAM16 cone responses, scaled by the discount and FL of the
// standard viewing conditions; and its inverse.
constexpr double kScaledDiscountFromLinrgb[3][3] = {
    {0.001200833568784504, 0.002389694492170889, 0.0002795742885861124},
    {0.0005891086651375999, 0.0029785502573438758, 0.0003270666104008398},
    {0.00010146692491640572, 0.0005364214359186694, 0.0032979401770712076},
};
constexpr double kLinrgbFromScaledDiscount[3][3] = {
    {1373.2198709594231, -1100.4251190754821, -7.278681089101213},
    {-271.815969077903, 559.6580465940733, -32.46047482791194},
    {1.9622899599665666, -57.173814538844006, 308.7233197812385},
};
constexpr double kYFromLinrgb[3] = {0.2126, 0.7152, 0.0722};

Vec3 multiply(const Vec3& in, const double m[3][3])
{
    Vec3 out{};
    for (int i = 0; i < 3; ++i)
        out.v[i] = in[0] * m[i][0] + in[1] * m[i][1] + in[2] * m[i][2];
    return out;
}

// Linear values (0..100) at which an 8-bit channel passes from n to n + 1.
const std::array<double, 255>& criticalPlanes()
{
    static const std::array<double, 255> planes = [] {
        std::array<double, 255> p{};
        for (int i = 0; i < 255; ++i) {
            const double normalized = (i + 0.5) / 255.0;
            p[i] = normalized <= 0.040449936 ? normalized / 12.92 * 100.0
                                             : std::pow((normalized + 0.055) / 1.055, 2.4) * 100.0;
        }
        return p;
    }();
    return planes;
}

double sanitizeRadians(double angle)
{
    return std::fmod(angle + kPi * 8.0, kPi * 2.0);
}

double trueDelinearized(double component)
{
    const double normalized = component / 100.0;
    const double value = normalized <= 0.0031308 ? normalized * 12.92
                                                 : 1.055 * std::pow(normalized, 1.0 / 2.4) - 0.055;
    return value * 255.0;
}

double chromaticAdaptation(double component)
{
    const double af = std::pow(std::fabs(component), 0.42);
    const double sign = component < 0.0 ? -1.0 : (component == 0.0 ? 0.0 : 1.0);
    return sign * 400.0 * af / (af + 27.13);
}

double inverseChromaticAdaptation(double adapted)
{
    const double magnitude = std::fabs(adapted);
    const double base = std::max(0.0, 27.13 * magnitude / (400.0 - magnitude));
    const double sign = adapted < 0.0 ? -1.0 : (adapted == 0.0 ? 0.0 : 1.0);
    return sign * std::pow(base, 1.0 / 0.42);
}

// CAM16 hue, in radians, of a linear sRGB colour.
double hueOf(const Vec3& linrgb)
{
    const Vec3 scaled = multiply(linrgb, kScaledDiscountFromLinrgb);
    const double ra = chromaticAdaptation(scaled[0]);
    const double ga = chromaticAdaptation(scaled[1]);
    const double ba = chromaticAdaptation(scaled[2]);
    const double a = (11.0 * ra - 12.0 * ga + ba) / 11.0;
    const double b = (ra + ga - 2.0 * ba) / 9.0;
    return std::atan2(b, a);
}

bool inCyclicOrder(double a, double b, double c)
{
    return sanitizeRadians(b - a) < sanitizeRadians(c - a);
}

Vec3 lerp(const Vec3& from, double t, const Vec3& to)
{
    return Vec3{{from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t,
                 from[2] + (to[2] - from[2]) * t}};
}

// The point of segment [from, to] whose coordinate on `axis` equals `coordinate`.
Vec3 setCoordinate(const Vec3& from, double coordinate, const Vec3& to, int axis)
{
    const double t = (coordinate - from[axis]) / (to[axis] - from[axis]);
    return lerp(from, t, to);
}

bool bounded(double x)
{
    return 0.0 <= x && x <= 100.0;
}

constexpr Vec3 kNoVertex{{-1.0, -1.0, -1.0}};

// The nth of the twelve possible vertices of the polygon where the plane of
// luminance y cuts the RGB cube (kNoVertex when that vertex lies outside).
Vec3 nthVertex(double y, int n)
{
    const double kr = kYFromLinrgb[0], kg = kYFromLinrgb[1], kb = kYFromLinrgb[2];
    const double first = n % 4 <= 1 ? 0.0 : 100.0;
    const double second = n % 2 == 0 ? 0.0 : 100.0;
    if (n < 4) {
        const double g = first, b = second;
        const double r = (y - g * kg - b * kb) / kr;
        return bounded(r) ? Vec3{{r, g, b}} : kNoVertex;
    }
    if (n < 8) {
        const double b = first, r = second;
        const double g = (y - r * kr - b * kb) / kg;
        return bounded(g) ? Vec3{{r, g, b}} : kNoVertex;
    }
    const double r = first, g = second;
    const double b = (y - r * kr - g * kg) / kb;
    return bounded(b) ? Vec3{{r, g, b}} : kNoVertex;
}

// The edge of that polygon which contains the target hue.
std::array<Vec3, 2> bisectToSegment(double y, double targetHue)
{
    Vec3 left = kNoVertex;
    Vec3 right = kNoVertex;
    double leftHue = 0.0;
    double rightHue = 0.0;
    bool initialized = false;
    bool uncut = true;
    for (int n = 0; n < 12; ++n) {
        const Vec3 mid = nthVertex(y, n);
        if (mid[0] < 0.0)
            continue;
        const double midHue = hueOf(mid);
        if (!initialized) {
            left = right = mid;
            leftHue = rightHue = midHue;
            initialized = true;
            continue;
        }
        if (uncut || inCyclicOrder(leftHue, midHue, rightHue)) {
            uncut = false;
            if (inCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rightHue = midHue;
            } else {
                left = mid;
                leftHue = midHue;
            }
        }
    }
    return {left, right};
}

Vec3 midpoint(const Vec3& a, const Vec3& b)
{
    return Vec3{{(a[0] + b[0]) / 2.0, (a[1] + b[1]) / 2.0, (a[2] + b[2]) / 2.0}};
}

int planeBelow(double x)
{
    return static_cast<int>(std::floor(x - 0.5));
}

int planeAbove(double x)
{
    return static_cast<int>(std::ceil(x - 0.5));
}

// A colour of luminance y and the target hue on the surface of the RGB cube.
Vec3 bisectToLimit(double y, double targetHue)
{
    const auto segment = bisectToSegment(y, targetHue);
    Vec3 left = segment[0];
    Vec3 right = segment[1];
    double leftHue = hueOf(left);
    for (int axis = 0; axis < 3; ++axis) {
        if (left[axis] == right[axis])
            continue;
        int lPlane;
        int rPlane;
        if (left[axis] < right[axis]) {
            lPlane = planeBelow(trueDelinearized(left[axis]));
            rPlane = planeAbove(trueDelinearized(right[axis]));
        } else {
            lPlane = planeAbove(trueDelinearized(left[axis]));
            rPlane = planeBelow(trueDelinearized(right[axis]));
        }
        for (int i = 0; i < 8; ++i) {
            if (std::abs(rPlane - lPlane) <= 1)
                break;
            const int mPlane = static_cast<int>(std::floor((lPlane + rPlane) / 2.0));
            const Vec3 mid = setCoordinate(left, criticalPlanes()[mPlane], right, axis);
            const double midHue = hueOf(mid);
            if (inCyclicOrder(leftHue, targetHue, midHue)) {
                right = mid;
                rPlane = mPlane;
            } else {
                left = mid;
                leftHue = midHue;
                lPlane = mPlane;
            }
        }
    }
    return midpoint(left, right);
}

quint32 argbFromLinrgb(const Vec3& linrgb)
{
    return ColorMath::argbFromRgb(ColorMath::delinearized(linrgb[0]), ColorMath::delinearized(linrgb[1]),
                                  ColorMath::delinearized(linrgb[2]));
}

// Newton iteration on J for the requested hue and chroma; 0 when the answer
// is not inside sRGB.
quint32 findResultByJ(double hueRadians, double chroma, double y)
{
    const Cam16::Viewing& vc = Cam16::viewing();
    double j = std::sqrt(y) * 11.0;
    const double tInnerCoeff = 1.0 / std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double eHue = 0.25 * (std::cos(hueRadians + 2.0) + 3.8);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double hSin = std::sin(hueRadians);
    const double hCos = std::cos(hueRadians);
    for (int round = 0; round < 5; ++round) {
        const double jNormalized = j / 100.0;
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(jNormalized);
        const double t = std::pow(alpha * tInnerCoeff, 1.0 / 0.9);
        const double ac = vc.aw * std::pow(jNormalized, 1.0 / vc.c / vc.z);
        const double p2 = ac / vc.nbb;
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
        const double a = gamma * hCos;
        const double b = gamma * hSin;
        const double ra = (460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0;
        const double ga = (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0;
        const double ba = (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0;
        const Vec3 scaled{{inverseChromaticAdaptation(ra), inverseChromaticAdaptation(ga),
                           inverseChromaticAdaptation(ba)}};
        const Vec3 linrgb = multiply(scaled, kLinrgbFromScaledDiscount);
        if (linrgb[0] < 0.0 || linrgb[1] < 0.0 || linrgb[2] < 0.0)
            return 0;
        const double fnj = kYFromLinrgb[0] * linrgb[0] + kYFromLinrgb[1] * linrgb[1] + kYFromLinrgb[2] * linrgb[2];
        if (fnj <= 0.0)
            return 0;
        if (round == 4 || std::fabs(fnj - y) < 0.002) {
            if (linrgb[0] > 100.01 || linrgb[1] > 100.01 || linrgb[2] > 100.01)
                return 0;
            return argbFromLinrgb(linrgb);
        }
        // Newton step, with 2·fn(j)/j standing in for the derivative.
        j = j - (fnj - y) * j / (2.0 * fnj);
    }
    return 0;
}

} // namespace

quint32 Hct::solveToArgb(double hue, double chroma, double tone)
{
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999)
        return ColorMath::argbFromLstar(tone);
    const double hueRadians = ColorMath::sanitizeDegrees(hue) / 180.0 * kPi;
    const double y = ColorMath::yFromLstar(tone);
    if (const quint32 exact = findResultByJ(hueRadians, chroma, y))
        return exact;
    return argbFromLinrgb(bisectToLimit(y, hueRadians));
}

Hct::Hct(double hue, double chroma, double tone) : Hct(solveToArgb(hue, chroma, tone)) {}

Hct::Hct(quint32 argb) : argb_(argb)
{
    const Cam16 cam = Cam16::fromArgb(argb);
    hue_ = cam.hue;
    chroma_ = cam.chroma;
    tone_ = ColorMath::lstarFromArgb(argb);
}

Hct Hct::fromArgb(quint32 argb)
{
    return Hct(argb);
}
