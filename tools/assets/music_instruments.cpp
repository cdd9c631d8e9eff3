// The music's instruments, synthesised here: drums from swept sines and
// filtered noise, tonal instruments by adding harmonics. A looped
// instrument's loop holds a whole number of cycles of every partial, so it
// repeats without a seam.
#include <algorithm>
#include <cmath>

#include "assets/music.h"
#include "assets/music_instruments.h"
#include "assets/noise.h"

namespace {

constexpr double two_pi = 6.283185307179586;

double midi_frequency(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// The C-4 speed that plays a sample recorded at `rate` whose tone is
// `frequency` as MIDI note `midi` would sound (C-4 of the module is 60).
uint32_t c4_speed_for(double rate, double frequency, int midi)
{
    return static_cast<uint32_t>(std::lround(rate * midi_frequency(midi) / frequency * std::pow(2.0, (60 - midi) / 12.0)));
}

// Scales to a peak of `peak` (of full scale) and stores 16-bit values.
std::vector<int16_t> to_pcm(const std::vector<double>& signal, double peak)
{
    double top = 1e-9;
    for (double v : signal)
        top = std::max(top, std::fabs(v));
    std::vector<int16_t> out(signal.size());
    for (size_t i = 0; i < signal.size(); ++i)
        out[i] = static_cast<int16_t>(std::lround(signal[i] / top * peak * 32767.0));
    return out;
}

S3mSample one_shot(const char* name, const std::vector<double>& signal, uint32_t c4_speed)
{
    S3mSample s;
    s.name = name;
    s.data = to_pcm(signal, 0.92);
    s.sixteen_bit = true;
    s.c4_speed = c4_speed;
    return s;
}

// A one-pole low-pass (coefficient from the cut-off), used on noise.
struct OnePole {
    double a, z = 0;
    OnePole(double cutoff, double rate) : a(1.0 - std::exp(-two_pi * cutoff / rate)) {}
    double operator()(double x) { return z += a * (x - z); }
};

std::vector<double> noise(size_t n, uint32_t seed)
{
    Rng rng(seed);
    std::vector<double> out(n);
    for (double& v : out)
        v = rng.unit() * 2.0 - 1.0;
    return out;
}

S3mSample kick()
{
    const double rate = 22050;
    size_t n = static_cast<size_t>(rate * 0.45);
    std::vector<double> s(n);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate;
        double f = 46.0 + 110.0 * std::exp(-t * 28.0);
        phase += two_pi * f / rate;
        double body = std::sin(phase) * std::exp(-t * 6.5);
        double click = std::exp(-t * 400.0) * 0.6;
        s[i] = std::tanh(1.6 * (body + click));
    }
    return one_shot("kick", s, 22050);
}

S3mSample snare()
{
    const double rate = 22050;
    size_t n = static_cast<size_t>(rate * 0.3);
    std::vector<double> hiss = noise(n, 31u), s(n);
    OnePole low(6000, rate), high(900, rate);
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate;
        double tone = (std::sin(two_pi * 185 * t) + 0.5 * std::sin(two_pi * 330 * t)) * std::exp(-t * 30.0);
        double h = low(hiss[i]);
        h -= high(h);  // band: 900 Hz .. 6 kHz
        s[i] = 0.7 * tone + 1.4 * h * std::exp(-t * 14.0);
    }
    return one_shot("snare", s, 22050);
}

S3mSample hat(bool open)
{
    const double rate = 44100;
    size_t n = static_cast<size_t>(rate * (open ? 0.35 : 0.07));
    std::vector<double> hiss = noise(n, open ? 47u : 43u), s(n);
    OnePole low(7000, rate);
    // Six detuned squares give the metallic colour of a cymbal.
    const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate, metal = 0;
        for (double f : partials)
            metal += std::sin(two_pi * f * 8.0 * t) > 0 ? 1.0 : -1.0;
        double x = hiss[i] * 0.7 + metal / 6.0 * 0.5;
        x -= low(x);  // keep only the highs
        s[i] = x * std::exp(-t * (open ? 9.0 : 60.0));
    }
    return one_shot(open ? "open hat" : "closed hat", s, 44100);
}

S3mSample crash()
{
    const double rate = 22050;
    size_t n = static_cast<size_t>(rate * 1.8);
    std::vector<double> hiss = noise(n, 59u), s(n);
    OnePole low(2500, rate);
    const double partials[6] = {205.3, 304.4, 369.6, 522.7, 540.0, 800.0};
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate, metal = 0;
        for (double f : partials)
            metal += std::sin(two_pi * f * 5.1 * t + std::sin(two_pi * f * 1.3 * t));
        double x = hiss[i] + metal / 6.0 * 0.6;
        x -= low(x);
        s[i] = x * (std::exp(-t * 2.2) * 0.8 + 0.2 * std::exp(-t * 25.0));
    }
    return one_shot("crash", s, 22050);
}

S3mSample impact()
{
    const double rate = 22050;
    size_t n = static_cast<size_t>(rate * 1.6);
    std::vector<double> hiss = noise(n, 61u), s(n);
    OnePole low(400, rate);
    double phase = 0;
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate;
        phase += two_pi * (32.0 + 60.0 * std::exp(-t * 6.0)) / rate;
        double boom = std::sin(phase) * std::exp(-t * 2.5);
        double rumble = low(hiss[i]) * 3.0 * std::exp(-t * 3.0);
        s[i] = std::tanh(1.5 * (boom + rumble + hiss[i] * 0.5 * std::exp(-t * 20.0)));
    }
    return one_shot("impact", s, 22050);
}

// Additive tone: `voices` copies at cycle counts spread around `cycles`
// over a loop of `loop_length` samples; each has harmonics up to the
// band limit with amplitude harmonic(k). An attack of `attack` samples
// rises from 0 (and `decay` gives it a brighter, louder start) before the
// loop, which repeats exactly because every partial completes whole cycles.
struct Additive {
    double rate;
    int loop_length;                 // samples
    int cycles;                      // fundamental cycles per loop
    std::vector<int> detune;         // cycle offsets of the voices
    double (*harmonic)(int k);       // amplitude of harmonic k (1-based)
    int attack = 0;                  // samples before the loop
    double attack_shape = 0.05;      // seconds to full level
    double start_boost = 0.0;        // extra level at the very start, decaying
    double boost_decay = 8.0;        // per second
    double vibrato_depth = 0.0;      // in cycles of phase at the fundamental
    int vibrato_cycles = 0;          // per loop
};

std::vector<double> render_additive(const Additive& a, double* frequency)
{
    int total = a.attack + a.loop_length;
    std::vector<double> s(static_cast<size_t>(total), 0.0);
    double nyquist_cycles = a.loop_length / 2.0 * 0.9;
    for (size_t v = 0; v < a.detune.size(); ++v) {
        int c = a.cycles + a.detune[v];
        double voice_phase = 0.173 * static_cast<double>(v * 7 % 5);
        for (int k = 1; k * c < nyquist_cycles; ++k) {
            double amp = a.harmonic(k);
            if (amp == 0)
                continue;
            for (int i = 0; i < total; ++i) {
                // Position in the loop's cycle, so the partial is periodic.
                double x = static_cast<double>(i) / a.loop_length;
                double vib = a.vibrato_depth * std::sin(two_pi * a.vibrato_cycles * x);
                s[static_cast<size_t>(i)] += amp * std::sin(two_pi * k * (c * x + vib + voice_phase));
            }
        }
    }
    for (int i = 0; i < total; ++i) {
        double t = i / a.rate;
        double env = std::min(1.0, t / a.attack_shape);
        double boost = 1.0 + a.start_boost * std::exp(-t * a.boost_decay);
        if (i >= a.attack)
            boost = 1.0 + a.start_boost * std::exp(-a.attack / a.rate * a.boost_decay);
        s[static_cast<size_t>(i)] *= env * boost;
    }
    *frequency = a.cycles * a.rate / a.loop_length;
    return s;
}

S3mSample looped(const char* name, const Additive& a, int midi, double peak)
{
    double frequency = 0;
    std::vector<double> s = render_additive(a, &frequency);
    S3mSample out;
    out.name = name;
    out.data = to_pcm(s, peak);
    out.sixteen_bit = true;
    out.loop = true;
    out.loop_start = static_cast<uint32_t>(a.attack);
    out.loop_end = static_cast<uint32_t>(a.attack + a.loop_length);
    out.c4_speed = c4_speed_for(a.rate, frequency, midi);
    return out;
}

// A warm saw: harmonics fall as 1/k and a gentle low-pass above the 6th.
double pad_harmonic(int k)
{
    return 1.0 / k / (1.0 + std::pow(k / 6.0, 2.0));
}

double bass_harmonic(int k)
{
    return (k == 1 ? 1.6 : 1.0 / k) / (1.0 + std::pow(k / 5.0, 3.0));
}

// Mostly odd harmonics: a hollow, reedy lead.
double lead_harmonic(int k)
{
    return (k % 2 ? 1.0 : 0.35) / k / (1.0 + std::pow(k / 14.0, 2.0));
}

double choir_harmonic(int k)
{
    // Formant-like bumps around the 3rd and 8th harmonics of a soft tone.
    return 1.0 / k * (0.4 + std::exp(-std::pow((k - 3) / 1.5, 2.0)) + 0.6 * std::exp(-std::pow((k - 8) / 2.0, 2.0)));
}

S3mSample pad()
{
    Additive a;
    a.rate = 22050;
    a.loop_length = 22050 * 2;                     // two seconds
    a.cycles = static_cast<int>(std::lround(midi_frequency(60) * 2));  // C-4 over two seconds
    a.detune = {-3, -1, 0, 2, 4};                  // a slow chorus of five saws
    a.harmonic = pad_harmonic;
    a.attack = 22050 / 4;
    a.attack_shape = 0.22;
    return looped("pad", a, 60, 0.9);
}

S3mSample choir()
{
    Additive a;
    a.rate = 22050;
    a.loop_length = 22050 * 2;
    a.cycles = static_cast<int>(std::lround(midi_frequency(60) * 2));
    a.detune = {-2, 0, 3};
    a.harmonic = choir_harmonic;
    a.attack = 22050 / 3;
    a.attack_shape = 0.3;
    a.vibrato_depth = 0.02;
    a.vibrato_cycles = 10;
    return looped("choir", a, 60, 0.9);
}

S3mSample bass()
{
    Additive a;
    a.rate = 16000;
    a.loop_length = 16000;                         // one second
    a.cycles = static_cast<int>(std::lround(midi_frequency(36)));  // C-2
    a.detune = {0, 1};
    a.harmonic = bass_harmonic;
    a.attack = 16000 / 5;
    a.attack_shape = 0.004;
    a.start_boost = 0.8;
    a.boost_decay = 12.0;
    return looped("bass", a, 36, 0.92);
}

S3mSample lead()
{
    Additive a;
    a.rate = 22050;
    a.loop_length = 22050;                         // one second
    a.cycles = static_cast<int>(std::lround(midi_frequency(72)));  // C-5
    a.detune = {0, 2};
    a.harmonic = lead_harmonic;
    a.attack = 22050 / 10;
    a.attack_shape = 0.015;
    a.start_boost = 0.4;
    a.boost_decay = 10.0;
    a.vibrato_depth = 0.08;  // 2.5 Hz of swing at 5 Hz: about 8 cents
    a.vibrato_cycles = 5;
    return looped("lead", a, 72, 0.9);
}

// Karplus-Strong: a burst of noise in a delay line that loses its highs.
S3mSample pluck()
{
    const double rate = 22050;
    int period = static_cast<int>(std::lround(rate / midi_frequency(60)));
    size_t n = static_cast<size_t>(rate * 1.4);
    std::vector<double> line = noise(static_cast<size_t>(period), 73u), s(n);
    OnePole soften(5000, rate);
    for (double& v : line)
        v = soften(v);
    for (size_t i = 0; i < n; ++i) {
        size_t j = i % static_cast<size_t>(period);
        double next = line[(j + 1) % static_cast<size_t>(period)];
        s[i] = line[j];
        line[j] = 0.497 * (line[j] + next);
    }
    // The averaging filter delays the loop by half a sample: the tone is
    // rate / (period + 0.5).
    return one_shot("pluck", s, c4_speed_for(rate, rate / (period + 0.5), 60));
}

// FM bell: a carrier and an inharmonic modulator whose depth decays.
S3mSample bell()
{
    const double rate = 22050;
    const double f = midi_frequency(72);
    size_t n = static_cast<size_t>(rate * 2.5);
    std::vector<double> s(n);
    for (size_t i = 0; i < n; ++i) {
        double t = i / rate;
        double index = 2.5 * std::exp(-t * 3.0);
        double m = std::sin(two_pi * f * 3.5 * t);
        s[i] = std::sin(two_pi * f * t + index * m) * std::exp(-t * 1.6) * std::min(1.0, t / 0.002);
    }
    return one_shot("bell", s, c4_speed_for(rate, f, 72));
}

}  // namespace

std::vector<S3mSample> make_instruments()
{
    // The order is that of the Instrument numbers in music_instruments.h.
    return {kick(), snare(), hat(false), hat(true), crash(), impact(), bass(), pad(), choir(), lead(), pluck(), bell()};
}
