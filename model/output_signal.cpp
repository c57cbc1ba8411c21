#include "output_signal.h"

#include <cmath>
#include <numbers>

namespace kvx7::model {

namespace {

constexpr double kNoise = 0.025;         // walk amplitude: a sample's noise stays within ±0.05
constexpr int64_t kNanoCycle = 1'000'000'000;  // mHz × µs = 10^-9 cycles

double Unit(uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1.0p-53; }  // [0, 1)

// Amplitudes and frequency bands of the three sines: a slow drift, a vibration, a ripple.
// The sum of amplitudes and noise stays below Signal::kBound. Frequencies stay below 50 Hz,
// so that even the slowest sampling cycle (20 ms) sees less than one period per sample.
struct Band {
    double amplitude;
    uint64_t lowMilliHertz;
    uint64_t highMilliHertz;
};
constexpr std::array<Band, 3> kBands = {{{0.5, 100, 500}, {0.25, 1'000, 5'000}, {0.075, 10'000, 49'000}}};

}  // namespace

uint64_t Mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

Signal::Signal(uint64_t seed, unsigned output) {
    uint64_t state = Mix(seed * 2 + output);
    auto next = [&state] { return state = Mix(state); };
    for (std::size_t i = 0; i < tones_.size(); ++i) {
        const Band& band = kBands[i];
        tones_[i].amplitude = band.amplitude * (0.5 + 0.5 * Unit(next()));
        tones_[i].milliHertz = band.lowMilliHertz + next() % (band.highMilliHertz - band.lowMilliHertz);
        tones_[i].phase = 2.0 * std::numbers::pi * Unit(next());
    }
    noiseKey_ = next();
}

double Signal::Walk(int64_t sample) const {
    return kNoise * (2.0 * Unit(Mix(noiseKey_ ^ static_cast<uint64_t>(sample))) - 1.0);
}

Signal::Window Signal::Averaging(int64_t period, uint32_t count) const {
    Window window;
    window.signal_ = this;
    window.count_ = count;
    // Every sampling cycle is an even number of µs, so the centre falls on a whole µs.
    window.centreShift_ = static_cast<int64_t>(count - 1) * period / 2;
    for (std::size_t i = 0; i < tones_.size(); ++i) {
        if (count == 1) {
            window.gain_[i] = 1.0;
            continue;
        }
        // Mean of count equally spaced samples of a sine: the sine at the centre, scaled by
        // sin(count x) / (count sin x) with x = pi f period.
        const double x = std::numbers::pi * static_cast<double>(tones_[i].milliHertz) * static_cast<double>(period) / kNanoCycle;
        window.gain_[i] = std::sin(static_cast<double>(count) * x) / (static_cast<double>(count) * std::sin(x));
    }
    return window;
}

double Signal::Window::Mean(int64_t sample, int64_t time) const {
    const int64_t centre = time - centreShift_;
    // The phase in whole nano-cycles, exact for any time.
    const int64_t reduced = ((centre % kNanoCycle) + kNanoCycle) % kNanoCycle;
    double sum = 0.0;
    for (std::size_t i = 0; i < signal_->tones_.size(); ++i) {
        const Tone& tone = signal_->tones_[i];
        const auto cycles = static_cast<int64_t>(tone.milliHertz * static_cast<uint64_t>(reduced) % kNanoCycle);
        const double angle = 2.0 * std::numbers::pi * static_cast<double>(cycles) / kNanoCycle + tone.phase;
        sum += tone.amplitude * gain_[i] * std::sin(angle);
    }
    return sum + (signal_->Walk(sample) - signal_->Walk(sample - count_)) / static_cast<double>(count_);
}

}  // namespace kvx7::model
