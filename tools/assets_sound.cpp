// Sound effects and the two start tunes.
//
// Everything is built from a handful of oscillators driven per sample, then
// finished the same way: the DC taken out, short fades at both ends so the
// mixer never starts or stops on a step, and the peak set a few dB below full
// scale.

#include "tools/assets_sound.h"

#include <cmath>
#include <cstdint>

#include "tools/assets_image.h"

namespace gulpo::assets {

namespace {

constexpr double kRate = kSampleRate;

std::size_t Samples(double seconds) {
  return static_cast<std::size_t>(std::floor(seconds * kRate + 0.5));
}
double TimeOf(std::size_t i) { return static_cast<double>(i) / kRate; }

double Frac(double x) { return x - std::floor(x); }

double SineWave(double phase) { return Sin(2.0 * kPi * phase); }
double TriangleWave(double phase) { return 4.0 * std::fabs(Frac(phase + 0.25) - 0.5) - 1.0; }

// Smooths the jump of a naive square at its edges (PolyBLEP), so high notes
// don't fold back into harsh whistles.
double Blep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

double PulseWave(double phase, double duty, double dt) {
  const double p = Frac(phase);
  double v = p < duty ? 1.0 : -1.0;
  v += Blep(p, dt);
  v -= Blep(Frac(p - duty + 1.0), dt);
  return v;
}

// Soft saturation without libm.
double Soft(double x) { return x / (1.0 + std::fabs(x)); }

double MidiHz(int note) { return 440.0 * Exp2((note - 69) / 12.0); }

class Noise {
 public:
  double Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<double>(state_ >> 8) / static_cast<double>(1u << 23) - 1.0;
  }

 private:
  std::uint32_t state_ = 0x9E3779B9u;
};

struct Oscillator {
  double phase = 0;
  double Advance(double hz) {
    const double p = phase;
    phase = Frac(phase + hz / kRate);
    return p;
  }
};

// Attack, then an exponential fall towards `sustain`, then a release once
// the note's gate closes.
double Envelope(double t, double gate, double attack, double decay, double sustain,
                double release) {
  if (t < 0) return 0;
  double level;
  if (t < attack)
    level = t / attack;
  else
    level = sustain + (1.0 - sustain) * Exp(-(t - attack) / decay);
  if (t > gate) {
    const double r = (t - gate) / release;
    if (r >= 1.0) return 0;
    double atGate =
        gate < attack ? gate / attack : sustain + (1.0 - sustain) * Exp(-(gate - attack) / decay);
    return atGate * (1.0 - r) * (1.0 - r);
  }
  return level;
}

std::vector<double> Finish(std::vector<double> s, double peakDb, double fadeIn = 0.004,
                           double fadeOut = 0.012) {
  // DC blocker.
  double px = 0, py = 0;
  for (double& v : s) {
    const double y = v - px + 0.997 * py;
    px = v;
    py = y;
    v = y;
  }
  const std::size_t in = Samples(fadeIn), out = Samples(fadeOut);
  for (std::size_t i = 0; i < in && i < s.size(); ++i)
    s[i] *= static_cast<double>(i) / static_cast<double>(in);
  for (std::size_t i = 0; i < out && i < s.size(); ++i)
    s[s.size() - 1 - i] *= static_cast<double>(i) / static_cast<double>(out);
  double mean = 0;
  for (double v : s) mean += v;
  mean /= static_cast<double>(s.size());
  // What DC the fades left is removed under a window that is zero at both ends.
  double windowSum = 0;
  std::vector<double> window(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = static_cast<double>(i) / static_cast<double>(s.size() - 1);
    window[i] = t * (1.0 - t);
    windowSum += window[i];
  }
  const double k = mean * static_cast<double>(s.size()) / windowSum;
  for (std::size_t i = 0; i < s.size(); ++i) s[i] -= k * window[i];
  double peak = 0;
  for (double v : s) peak = std::max(peak, std::fabs(v));
  const double gain = peak > 0 ? Exp(peakDb / 20.0 * 2.302585092994046) / peak : 0.0;
  for (double& v : s) v *= gain;
  return s;
}

// The pill sound: a short, soft, rounded tone that dips in pitch and rises
// back, like a quick gulp.
std::vector<double> EatPill() {
  std::vector<double> s(Samples(0.11));
  Oscillator osc;
  const double len = TimeOf(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double hz = 540.0 - 250.0 * Sin(kPi * t / len);
    const double p = osc.Advance(hz);
    const double v = 0.75 * TriangleWave(p) + 0.25 * SineWave(2.0 * p);
    s[i] = v * Envelope(t, len - 0.03, 0.004, 0.2, 0.85, 0.03);
  }
  return Finish(s, -9.0);
}

// Bubbles rising in pitch, each one a quick upward chirp.
std::vector<double> FruitEat() {
  std::vector<double> s(Samples(0.42));
  Oscillator osc;
  const double bubble = 0.07;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double k = std::floor(t / bubble);
    const double tb = t - k * bubble;
    const double base = 480.0 * Exp2(k * 0.25);
    const double x = tb / bubble;
    const double hz = base * (1.0 + 1.1 * x * x);
    const double p = osc.Advance(hz);
    const double v = SineWave(p) + 0.3 * SineWave(2.0 * p) + 0.12 * SineWave(3.0 * p);
    // Each bubble dies out completely before the next one pops.
    const double env = Clamp(tb / 0.004, 0.0, 1.0) * Exp(-tb / 0.04) *
                       (1.0 - SmoothStep(0.75, 1.0, x)) * (0.75 + 0.25 * k / 5.0);
    s[i] = v * env;
  }
  return Finish(s, -4.0);
}

// A gulp followed by a rising, buzzing zap.
std::vector<double> GhostEat() {
  std::vector<double> s(Samples(0.52));
  Oscillator gulp, zap, wobble;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    double v = 0;
    if (t < 0.08) {
      const double hz = 320.0 * Exp2(-t / 0.08 * 1.3);
      v += 0.9 * TriangleWave(gulp.Advance(hz)) * Envelope(t, 0.05, 0.003, 0.1, 1.0, 0.03);
    }
    if (t >= 0.05) {
      const double tz = t - 0.05;
      const double w = SineWave(wobble.Advance(36.0));
      const double hz = 200.0 * Exp2(tz / 0.47 * 3.2) * (1.0 + 0.2 * w);
      const double tone = Soft(3.0 * SineWave(zap.Advance(hz)));
      v += 0.8 * tone * Envelope(tz, 0.32, 0.01, 0.3, 0.8, 0.14);
    }
    s[i] = v;
  }
  return Finish(s, -4.0);
}

// A wobbling fall in pitch, then two little pops.
std::vector<double> Killed() {
  std::vector<double> s(Samples(1.5));
  Oscillator osc, pop;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    double v = 0;
    if (t < 1.08) {
      const double base = 880.0 * Exp2(-t / 1.05 * 2.1);
      const double warble = TriangleWave(Frac(t * 9.5));
      const double hz = base * (1.0 + 0.16 * warble);
      const double p = osc.Advance(hz);
      const double tone =
          0.6 * SineWave(p) + 0.4 * TriangleWave(p) + 0.15 * PulseWave(p, 0.5, hz / kRate);
      v = tone * Envelope(t, 1.0, 0.01, 0.8, 0.55, 0.08);
    }
    for (double start : {1.16, 1.33}) {
      const double tp = t - start;
      if (tp < 0 || tp > 0.11) continue;
      const double hz = 900.0 * Exp2(-tp / 0.1 * 2.8);
      v += 0.85 * SineWave(pop.Advance(hz)) * Envelope(tp, 0.07, 0.002, 0.05, 0.6, 0.04);
    }
    s[i] = v;
  }
  return Finish(s, -4.0);
}

struct Note {
  double start, length;  // seconds
  int midi;
};

// Bell-like tone: a sine and two overtones that die away faster.
double Bell(double t, double hz, double decay) {
  if (t < 0) return 0;
  const double attack = Clamp(t / 0.003, 0.0, 1.0);
  const double p = hz * t;
  return attack *
         (SineWave(p) * Exp(-t / decay) + 0.35 * SineWave(2.0 * p) * Exp(-t / (decay * 0.6)) +
          0.12 * SineWave(3.0 * p) * Exp(-t / (decay * 0.4)));
}

std::vector<double> ExtraLife() {
  const Note notes[] = {{0.00, 0.09, 67}, {0.08, 0.09, 72}, {0.16, 0.09, 76},
                        {0.24, 0.09, 79}, {0.32, 0.09, 76}, {0.42, 0.40, 84}};
  std::vector<double> s(Samples(0.84));
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    double v = 0;
    for (const Note& n : notes) {
      if (t < n.start) continue;
      v += Bell(t - n.start, MidiHz(n.midi), n.length > 0.2 ? 0.22 : 0.09);
    }
    s[i] = v;
  }
  return Finish(s, -4.0, 0.002, 0.03);
}

struct Step {
  int at, length;  // in sixteenths
  int midi;
};

constexpr double kSixteenth = 60.0 / 128.0 / 4.0;
constexpr double kTuneLength = 3.9;

// Four bars of a bouncy tune over I - vi - V, I - ii - V - I.
const Step kMelody[] = {
    {0, 1, 67},  {1, 1, 72},  {2, 2, 76},  {4, 2, 79},  {6, 1, 76},  {7, 1, 79},
    {8, 2, 81},  {10, 1, 79}, {11, 1, 76}, {12, 2, 77}, {14, 2, 74}, {16, 1, 76},
    {17, 1, 79}, {18, 2, 84}, {20, 1, 83}, {21, 1, 81}, {22, 2, 79}, {24, 1, 77},
    {25, 1, 81}, {26, 1, 86}, {27, 1, 83}, {28, 4, 84},
};
const Step kBass[] = {
    {0, 3, 48},  {4, 3, 43},  {8, 3, 45},  {12, 3, 43}, {16, 3, 48},
    {20, 3, 52}, {24, 2, 50}, {26, 2, 43}, {28, 4, 36},
};
const Step kCounter[] = {
    {0, 8, 64}, {8, 4, 60}, {12, 4, 59}, {16, 8, 64}, {24, 4, 65}, {28, 4, 67}, {28, 4, 64},
};

std::vector<double> StartMusic() {
  std::vector<double> s(Samples(kTuneLength));
  std::vector<double> lead(s.size(), 0.0);
  auto play = [&](const Step& st, std::vector<double>& out, auto voice) {
    const double start = st.at * kSixteenth;
    const bool last = st.at + st.length >= 32;
    const double gate = st.length * kSixteenth * (last ? 1.0 : 0.85);
    const double hz = MidiHz(st.midi);
    Oscillator osc;
    const std::size_t first = Samples(start);
    for (std::size_t i = first; i < out.size(); ++i) {
      const double t = TimeOf(i) - start;
      if (t > gate + 0.2) break;
      out[i] += voice(t, gate, hz, osc, last);
    }
  };
  auto melody = [](double t, double gate, double hz, Oscillator& osc, bool last) {
    const double vibrato = 1.0 + 0.004 * SmoothStep(0.12, 0.3, t) * SineWave(5.5 * t);
    const double f = hz * vibrato;
    const double p = osc.Advance(f);
    const double v = 0.45 * PulseWave(p, 0.25, f / kRate) + 0.7 * SineWave(p);
    return 0.5 * v * Envelope(t, gate, 0.006, 0.12, 0.55, last ? 0.16 : 0.06);
  };
  auto bass = [](double t, double gate, double hz, Oscillator& osc, bool last) {
    const double p = osc.Advance(hz);
    const double v = TriangleWave(p) + 0.15 * SineWave(2.0 * p);
    return 0.5 * v * Envelope(t, gate * 0.85, 0.005, 0.15, 0.7, last ? 0.16 : 0.04);
  };
  auto counter = [](double t, double gate, double hz, Oscillator& osc, bool last) {
    const double p = osc.Advance(hz);
    const double v = SineWave(p) + 0.2 * SineWave(2.0 * p);
    return 0.22 * v * Envelope(t, gate, 0.04, 0.3, 0.8, last ? 0.16 : 0.12);
  };
  for (const Step& st : kMelody) play(st, lead, melody);
  for (const Step& st : kBass) play(st, s, bass);
  for (const Step& st : kCounter) play(st, s, counter);
  // The lead with one soft echo, for a little room.
  const std::size_t echo = Samples(0.17);
  for (std::size_t i = 0; i < s.size(); ++i)
    s[i] += lead[i] + (i >= echo ? 0.2 * lead[i - echo] : 0.0);
  // A light shaker on the off-beats.
  Noise noise;
  double last = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const double t = TimeOf(i);
    const double eighth = 2.0 * kSixteenth;
    const double k = std::floor(t / eighth);
    const double te = t - k * eighth;
    const double n = noise.Next();
    const double hiss = n - last;
    last = n;
    if (k < 14) s[i] += 0.05 * hiss * Exp(-te / (static_cast<int>(k) % 2 == 1 ? 0.03 : 0.012));
  }
  return Finish(s, -4.0, 0.004, 0.03);
}

// The old cabinet's tune: two plain square-wave voices.
const Step kOldMelody[] = {
    {0, 2, 76},  {2, 1, 79},  {3, 1, 76},  {4, 2, 72},  {6, 2, 67},  {8, 1, 72},  {9, 1, 76},
    {10, 2, 79}, {12, 3, 84}, {15, 1, 83}, {16, 2, 81}, {18, 1, 77}, {19, 1, 81}, {20, 2, 84},
    {22, 2, 81}, {24, 1, 79}, {25, 1, 77}, {26, 1, 76}, {27, 1, 74}, {28, 4, 72},
};
const int kOldBass[] = {48, 55, 48, 55, 48, 55, 48, 55, 41, 48, 41, 48, 43, 50};

std::vector<double> StartMusicOld() {
  std::vector<double> s(Samples(kTuneLength));
  auto square = [&](double start, double length, int midi, double level, bool last) {
    const double hz = MidiHz(midi);
    const double gate = length * (last ? 1.0 : 0.88);
    Oscillator osc;
    for (std::size_t i = Samples(start); i < s.size(); ++i) {
      const double t = TimeOf(i) - start;
      const double env = Envelope(t, gate, 0.003, 0.25, 0.75, last ? 0.12 : 0.01);
      if (t > gate && env <= 0) break;
      s[i] += level * PulseWave(osc.Advance(hz), 0.5, hz / kRate) * env;
    }
  };
  for (const Step& st : kOldMelody)
    square(st.at * kSixteenth, st.length * kSixteenth, st.midi, 0.5, st.at + st.length >= 32);
  int at = 0;
  for (int midi : kOldBass) {
    square(at * kSixteenth, 2 * kSixteenth, midi, 0.3, false);
    at += 2;
  }
  square(28 * kSixteenth, 4 * kSixteenth, 36, 0.3, true);
  // Square waves sound far louder than their peak says; match the other tune.
  return Finish(s, -8.0, 0.003, 0.03);
}

}  // namespace

std::vector<Sound> MakeSounds() {
  return {
      {"eatpill.wav", EatPill()},
      {"fruiteat.wav", FruitEat()},
      {"ghosteat.wav", GhostEat()},
      {"killed.wav", Killed()},
      {"extralife.wav", ExtraLife()},
      {"startMusic.wav", StartMusic()},
      {"startMusicold.wav", StartMusicOld()},
  };
}

}  // namespace gulpo::assets
