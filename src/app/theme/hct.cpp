/*
 * Converts between sRGB and a space of hue, chroma and tone, and finds displayable colours in it.
 * Cam16 carries a colour from sRGB to its appearance values and back, under one shared set of
 * viewing conditions computed on first use. toArgb bisects over chroma, and for each candidate
 * findCamByJ bisects over lightness, judging the colour after it has been clipped to sRGB. When no
 * chroma fits, or colour would not show, the result is a grey of the tone asked for.
 */
#include "app/theme/hct.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

namespace Hct {
namespace {

using Vec3 = std::array<double, 3>;
constexpr double kPi = std::numbers::pi;

constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042}, {0.2126, 0.7152, 0.0722}, {0.01932141, 0.11916382, 0.95034478}};
constexpr double kXyzToSrgb[3][3] = {{3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
                                     {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
                                     {0.05562093689691305, -0.20395524564742123, 1.0571799111220335}};
constexpr Vec3 kWhitePointD65 = {95.047, 100.0, 108.883};

// Removes the sRGB gamma and scales to 0 to 100, the scale the XYZ code here works in: 255 gives
// 100.
double linearized(int component) {
  const double n = component / 255.0;
  return n <= 0.040449936 ? n / 12.92 * 100.0 : std::pow((n + 0.055) / 1.055, 2.4) * 100.0;
}

// Reverses linearized(). The clamp is what clips colours outside the gamut: a linear 120 comes to
// about 276 and is stored as 255. Negative input takes the straight-line branch, so pow never sees
// a negative base, and ends at 0.
int delinearized(double linear) {
  const double n = linear / 100.0;
  const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
  return std::clamp(static_cast<int>(std::lround(d * 255.0)), 0, 255);
}

double labF(double t) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  return t > e ? std::cbrt(t) : (kappa * t + 16) / 116;
}

// Inverse of labF. The branch is chosen on the cube, since that is the value labF compared with
// the same threshold.
double labInvf(double ft) {
  constexpr double e = 216.0 / 24389.0;
  constexpr double kappa = 24389.0 / 27.0;
  const double ft3 = ft * ft * ft;
  return ft3 > e ? ft3 : (116 * ft - 16) / kappa;
}

// Tone to luminance on a 0 to 100 scale: L* 50 gives (66 / 116)³ × 100, about 18.4.
double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

Vec3 xyzFromArgb(QRgb argb) {
  const Vec3 lin = {linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))};
  Vec3 out{};
  for (int i = 0; i < 3; ++i)
    out[i] = kSrgbToXyz[i][0] * lin[0] + kSrgbToXyz[i][1] * lin[1] + kSrgbToXyz[i][2] * lin[2];
  return out;
}

QRgb argbFromXyz(const Vec3& xyz) {
  int c[3];
  for (int i = 0; i < 3; ++i)
    c[i] = delinearized(kXyzToSrgb[i][0] * xyz[0] + kXyzToSrgb[i][1] * xyz[1] + kXyzToSrgb[i][2] * xyz[2]);
  return qRgb(c[0], c[1], c[2]);
}

// The neutral grey of a tone: L* 50 gives Y of about 18.4 and so 119 in each channel.
QRgb argbFromLstar(double lstar) {
  const int c = delinearized(yFromLstar(lstar));
  return qRgb(c, c, c);
}

// The standard viewing conditions: D65 white, a mid-grey background, average surround.
struct ViewingConditions {
  // make() fills these by position in its return statement, so the order here and there must
  // match.
  double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
  Vec3 rgbD;

  static const ViewingConditions& standard() {
    static const ViewingConditions vc = make();
    return vc;
  }

private:
  static ViewingConditions make() {
    const Vec3& wp = kWhitePointD65;
    // Half-bright grey, L* 50, sets the adapting light: 63.66 × 0.184, about 11.7.
    const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
    const double surround = 2.0;
    const double rW = wp[0] * 0.401288 + wp[1] * 0.650173 + wp[2] * -0.051461;
    const double gW = wp[0] * -0.250268 + wp[1] * 1.204414 + wp[2] * 0.045854;
    const double bW = wp[0] * -0.002079 + wp[1] * 0.048952 + wp[2] * 0.953127;
    // With a surround of 2.0, f is 1.0 and c works out as 0.69.
    const double f = 0.8 + surround / 10.0;
    const double c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
    double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
    d = std::clamp(d, 0.0, 1.0);
    // Blends between no adaptation and full: d = 0 gives factors of 1, and d = 1 scales the white
    // point to 100 in each channel.
    const Vec3 rgbD = {d * (100.0 / rW) + 1.0 - d, d * (100.0 / gW) + 1.0 - d, d * (100.0 / bW) + 1.0 - d};
    const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
    const double k4 = k * k * k * k;
    const double k4F = 1.0 - k4;
    const double fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
    const double n = yFromLstar(50.0) / wp[1];
    const double z = 1.48 + std::sqrt(n);
    const double nbb = 0.725 / std::pow(n, 0.2);
    const Vec3 w = {rW, gW, bW};
    Vec3 rgbA{};
    for (int i = 0; i < 3; ++i) {
      const double af = std::pow(fl * rgbD[i] * w[i] / 100.0, 0.42);
      rgbA[i] = 400.0 * af / (af + 27.13);
    }
    // The achromatic response of white. fromArgb divides by it, which puts white at J = 100.
    const double aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
    return {n, aw, nbb, nbb, c, f, fl, std::pow(fl, 0.25), z, rgbD};
  }
};

struct Cam16 {
  double hue, chroma, j, jstar, astar, bstar;

  // Adds the coordinates that distance() needs. Lightness is bent but keeps its ends: J 0 stays 0,
  // 50 becomes about 63 and 100 stays 100. Colourfulness is compressed by a logarithm, then split
  // along the hue angle.
  static Cam16 fromJch(double j, double chroma, double hue) {
    const auto& vc = ViewingConditions::standard();
    const double m = chroma * vc.flRoot;
    const double hueRad = hue * kPi / 180.0;
    const double jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
    const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
    return {hue, chroma, j, jstar, mstar * std::cos(hueRad), mstar * std::sin(hueRad)};
  }

  static Cam16 fromArgb(QRgb argb) {
    const auto& vc = ViewingConditions::standard();
    const Vec3 xyz = xyzFromArgb(argb);
    const double rC = 0.401288 * xyz[0] + 0.650173 * xyz[1] - 0.051461 * xyz[2];
    const double gC = -0.250268 * xyz[0] + 1.204414 * xyz[1] + 0.045854 * xyz[2];
    const double bC = -0.002079 * xyz[0] + 0.048952 * xyz[1] + 0.953127 * xyz[2];
    const Vec3 dd = {vc.rgbD[0] * rC, vc.rgbD[1] * gC, vc.rgbD[2] * bC};
    Vec3 a3{};
    for (int i = 0; i < 3; ++i) {
      const double af = std::pow(vc.fl * std::abs(dd[i]) / 100.0, 0.42);
      // Adapted channels can be negative, so the power works on the absolute value and the sign is
      // put back here. Results stay within ±400.
      a3[i] = (dd[i] < 0 ? -1.0 : dd[i] > 0 ? 1.0 : 0.0) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * a3[0] + -12.0 * a3[1] + a3[2]) / 11.0;
    const double b = (a3[0] + a3[1] - 2.0 * a3[2]) / 9.0;
    const double u = (20.0 * a3[0] + 20.0 * a3[1] + 21.0 * a3[2]) / 20.0;
    const double p2 = (40.0 * a3[0] + 20.0 * a3[1] + a3[2]) / 20.0;
    double hue = std::atan2(b, a) * 180.0 / kPi;
    // atan2 gives -180 to 180 degrees; -90 becomes 270, so hue lies in 0 to 360.
    if (hue < 0)
      hue += 360.0;
    else if (hue >= 360.0)
      hue -= 360.0;
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    // The 0.305 keeps the divisor above zero for black, where a, b and u are all 0; chroma then
    // comes out as 0.
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    const double chroma = alpha * std::sqrt(j / 100.0);
    return fromJch(j, chroma, hue);
  }

  // Runs the steps of fromArgb backwards, so the formulas and constants of the two must change
  // together. Colours outside sRGB are clipped channel by channel at the end.
  [[nodiscard]] QRgb viewed() const {
    const auto& vc = ViewingConditions::standard();
    // At J = 0 the division would be by zero, and without chroma there is nothing to recover.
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
    const Vec3 a3 = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                     (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 f{};
    for (int i = 0; i < 3; ++i) {
      // Undoes 400 × af / (af + 27.13). Beyond 400 the quotient turns negative, and the max keeps
      // it out of pow, which would give NaN.
      const double base = std::max(0.0, 27.13 * std::abs(a3[i]) / (400.0 - std::abs(a3[i])));
      const double cc = (a3[i] < 0 ? -1.0 : a3[i] > 0 ? 1.0 : 0.0) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
      f[i] = cc / vc.rgbD[i];
    }
    const Vec3 xyz = {1.86206786 * f[0] - 1.01125463 * f[1] + 0.14918677 * f[2],
                      0.38752654 * f[0] + 0.62144744 * f[1] - 0.00897398 * f[2],
                      -0.01584150 * f[0] - 0.03412294 * f[1] + 1.04996444 * f[2]};
    return argbFromXyz(xyz);
  }

  // A distance of 1 in these coordinates gives 1.41, so the limit of 1.0 in findCamByJ allows
  // about 0.58.
  [[nodiscard]] double distance(const Cam16& o) const {
    const double dJ = jstar - o.jstar, dA = astar - o.astar, dB = bstar - o.bstar;
    return 1.41 * std::pow(std::sqrt(dJ * dJ + dA * dA + dB * dB), 0.63);
  }
};

// Searches CAM16 lightness J for a colour of the tone whose hue drifts little when
// clipped into sRGB.
std::optional<Cam16> findCamByJ(double hue, double chroma, double lstar) {
  // Halving 100 until the gap is at most 0.01 takes no more than 14 rounds.
  double low = 0.0, high = 100.0;
  double bestdL = 1000.0, bestdE = 1000.0;
  std::optional<Cam16> best;
  while (std::abs(low - high) > 0.01) {
    const double mid = low + (high - low) / 2;
    const QRgb clipped = Cam16::fromJch(mid, chroma, hue).viewed();
    const double clippedLstar = lstarFromArgb(clipped);
    const double dL = std::abs(lstar - clippedLstar);
    if (dL < 0.2) {
      const Cam16 camClipped = Cam16::fromArgb(clipped);
      // The reference has the clipped colour's own lightness and chroma but the wanted hue, so dE
      // measures hue drift alone.
      const double dE = camClipped.distance(Cam16::fromJch(camClipped.j, camClipped.chroma, hue));
      if (dE <= 1.0 && dE <= bestdE) {
        bestdL = dL;
        bestdE = dE;
        best = camClipped;
      }
    }
    if (bestdL == 0 && bestdE == 0) break;
    // Relies on tone rising with J: too dark a result moves the search up, otherwise down.
    if (clippedLstar < lstar)
      low = mid;
    else
      high = mid;
  }
  return best;
}

}  // namespace

double lstarFromArgb(QRgb argb) { return 116.0 * labF(xyzFromArgb(argb)[1] / 100.0) - 16.0; }

Color fromArgb(QRgb argb) {
  const Cam16 cam = Cam16::fromArgb(argb);
  return {cam.hue, cam.chroma, lstarFromArgb(argb)};
}

QRgb toArgb(double hue, double chroma, double tone) {
  // Near black, near white and almost grey, hue would hardly show, so the search is skipped. Tone
  // 99.6 rounds to 100 and comes out grey; tone 99 is still searched.
  if (chroma < 1.0 || std::round(tone) <= 0.0 || std::round(tone) >= 100.0) return argbFromLstar(tone);
  // fmod keeps the sign, so negative hues need the second step: 390 becomes 30, and -30 becomes
  // 330.
  hue = std::fmod(hue, 360.0);
  if (hue < 0) hue += 360.0;
  // Largest chroma up to the one asked for that the gamut allows at this tone.
  double high = chroma, mid = chroma, low = 0.0;
  bool firstLoop = true;
  std::optional<Cam16> answer;
  while (std::abs(low - high) >= 0.4) {
    const auto possible = findCamByJ(hue, mid, tone);
    // The first pass tries the full chroma, and a hit ends the search. Only after a miss does
    // bisection start: a request for 48 that fails goes on to 24, then to 36 if 24 fits or 12 if
    // it does not, until the gap is below 0.4.
    if (firstLoop) {
      if (possible) return possible->viewed();
      firstLoop = false;
      mid = low + (high - low) / 2.0;
      continue;
    }
    if (!possible)
      high = mid;
    else {
      answer = possible;
      low = mid;
    }
    mid = low + (high - low) / 2.0;
  }
  // answer holds the last chroma that fitted, which is also the highest, as low only ever rises.
  return answer ? answer->viewed() : argbFromLstar(tone);
}

}  // namespace Hct
