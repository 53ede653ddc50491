#include "core/MAPAAnalyzer.h"

#include "core/Signal.h"
#include "core/StudyPeriods.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <numeric>
#include <vector>

namespace {

using periodrule::MinutesPerDay;

// The ratio of the eigenvalues of the cosinor's centred 2 x 2 matrix below which it counts as
// singular: about ten thousand times the rounding of a double.
constexpr double SingularRatio = 1e-12;
// A 24-hour curve needs readings over at least half the day: over less, a stretch of a cosine is told
// from a line or a bend only by the noise, and the least-squares MESOR, amplitude and acrophase
// trade off against each other without bound (four readings in three minutes gave +/-3 million).
// Half a day is the least over which a daily curve shows both a rise and a fall.
constexpr int LeastCoveredMinutes = MinutesPerDay / 2;
// Up to this many readings of 16-bit values the nocturnal fall's products fit 64 bits.
constexpr std::int64_t ExactFallReadings = 1000000;

// 0.95 quantiles of Student's t for df 1..100, four decimals (df 1 keeps the historical 6.3137).
constexpr double StudentT95Table[100] = {
    6.3137, 2.9200, 2.3534, 2.1318, 2.0150, 1.9432, 1.8946, 1.8595, 1.8331, 1.8125,
    1.7959, 1.7823, 1.7709, 1.7613, 1.7531, 1.7459, 1.7396, 1.7341, 1.7291, 1.7247,
    1.7207, 1.7171, 1.7139, 1.7109, 1.7081, 1.7056, 1.7033, 1.7011, 1.6991, 1.6973,
    1.6955, 1.6939, 1.6924, 1.6909, 1.6896, 1.6883, 1.6871, 1.6860, 1.6849, 1.6839,
    1.6829, 1.6820, 1.6811, 1.6802, 1.6794, 1.6787, 1.6779, 1.6772, 1.6766, 1.6759,
    1.6753, 1.6747, 1.6741, 1.6736, 1.6730, 1.6725, 1.6720, 1.6716, 1.6711, 1.6706,
    1.6702, 1.6698, 1.6694, 1.6690, 1.6686, 1.6683, 1.6679, 1.6676, 1.6672, 1.6669,
    1.6666, 1.6663, 1.6660, 1.6657, 1.6654, 1.6652, 1.6649, 1.6646, 1.6644, 1.6641,
    1.6639, 1.6636, 1.6634, 1.6632, 1.6630, 1.6628, 1.6626, 1.6624, 1.6622, 1.6620,
    1.6618, 1.6616, 1.6614, 1.6612, 1.6611, 1.6609, 1.6607, 1.6606, 1.6604, 1.6602,
};
constexpr double StudentT95Large = 1.6449;

// Minutes elapsed since the period end going forward (0..1439), by the rule every chart and table
// shares.
int offsetFromEnd(int minuteOfDay, int endMinute)
{
    return periodrule::sinceEnd(minuteOfDay, endMinute);
}

} // namespace

// The analyzers' period modes are the shared rule's, number for number.
static_assert(int(TMAPAAnalyzer::COMPLETE_PERIOD) == int(periodrule::Complete)
              && int(TMAPAAnalyzer::AWAKE_PERIOD) == int(periodrule::Awake)
              && int(TMAPAAnalyzer::ASLEEP_PERIOD) == int(periodrule::Asleep)
              && int(TMAPAAnalyzer::SPECIAL_PERIOD) == int(periodrule::Special));

const char* const TMAPAAnalyzer::channelNames[CHANNEL_COUNT] = {"PS", "PD", "FC", "PAM", "PP", "DP"};

TMAPAAnalyzer::TMAPAAnalyzer(TSignal* signal, int periodMode)
    : signal(signal), periodMode(periodMode)
{
}

TMAPAAnalyzer::~TMAPAAnalyzer() = default;

void TMAPAAnalyzer::setPeriod(TDateTime start, TDateTime end)
{
    periodStart = start;
    periodEnd = end;
}

void TMAPAAnalyzer::setLimits(int insidePD, int insidePS, int outsidePD, int outsidePS)
{
    this->insidePD = insidePD;
    this->insidePS = insidePS;
    this->outsidePD = outsidePD;
    this->outsidePS = outsidePS;
}

TMAPAAnalyzer::Readings::Readings(const TSignal* signal)
{
    // Straight from the stored readings: the signal's look-up by channel name costs more than the
    // arithmetic of every analyzer together.
    const std::size_t count =
        signal ? std::min(static_cast<std::size_t>(std::max(signal->size(), 0)), signal->data.size()) : 0;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const TSignal::dataStruct& d = signal->data[i];
        const int ms = MillisecondOfDay(d.time);
        rows.push_back({{d.PS, d.PD, d.FC, d.PAM, d.PP, d.DP},
                        (d.mode & TSignal::RejectedBit) != 0 || d.error != 0,
                        ms,
                        ms / 60000,
                        d.time});
    }
}

void TMAPAAnalyzer::run()
{
    run(Readings(signal));
}

void TMAPAAnalyzer::run(const Readings& readings)
{
    reset();
    computeStatistics(readings);
}

// What the three channels' fits share: the valid readings of the period, their cosines and sines
// (one of each per reading) taken about their means, and the sums of those.
struct TMAPAAnalyzer::CosinorTimes {
    std::vector<int> rows;            // positions in the readings
    std::vector<double> dc, ds;       // cos 2 pi t - its mean, sin 2 pi t - its mean
    std::vector<std::uint8_t> asleep; // by the asleep rule with this analyzer's (sleep, wake-up)
    double cMean = 0, sMean = 0;
    double cc = 0, zz = 0, cz = 0;    // sums of dc^2, ds^2 and dc ds
    int coveredMinutes = 0;           // of the day, between the readings' times of day (see below)
};

namespace {

// The part of the day the readings' times of day cover: the whole day less the longest stretch of
// the clock, going round midnight, that holds none of them. 0 for a single time of day.
int coveredMinutesOfDay(const std::vector<bool>& atMinute)
{
    int first = -1, previous = -1, longestGap = 0;
    for (int m = 0; m < MinutesPerDay; ++m) {
        if (!atMinute[static_cast<std::size_t>(m)])
            continue;
        if (first < 0)
            first = m;
        else
            longestGap = std::max(longestGap, m - previous);
        previous = m;
    }
    if (first < 0)
        return 0;
    longestGap = std::max(longestGap, first + MinutesPerDay - previous);
    return MinutesPerDay - longestGap;
}

} // namespace

void TMAPAAnalyzer::computeCosinors()
{
    computeCosinors(Readings(signal));
}

void TMAPAAnalyzer::computeCosinors(const Readings& readings)
{
    constexpr double TwoPi = 2 * std::numbers::pi;
    const int length = outsideLength();
    const int endMinute = MinuteOfDay(periodEnd);
    CosinorTimes times;
    const std::size_t count = readings.rows.size();
    times.rows.reserve(count);
    times.dc.reserve(count);
    times.ds.reserve(count);
    times.asleep.reserve(count);
    double sc = 0, ss = 0;
    std::vector<bool> atMinute(MinutesPerDay, false);
    for (std::size_t i = 0; i < count; ++i) {
        const Readings::Row& r = readings.rows[i];
        const int offset = offsetFromEnd(r.minute, endMinute);
        if (r.excluded || !inPeriodAt(offset, length))
            continue;
        atMinute[static_cast<std::size_t>(r.minute)] = true;
        const double angle = TwoPi * (r.millisecond / 86400000.0); // 24-hour period; t in days
        const double c = std::cos(angle), sn = std::sin(angle);
        times.rows.push_back(static_cast<int>(i));
        times.dc.push_back(c);
        times.ds.push_back(sn);
        times.asleep.push_back(offset > length ? 1 : 0);
        sc += c;
        ss += sn;
    }
    times.coveredMinutes = coveredMinutesOfDay(atMinute);
    const double n = static_cast<double>(times.rows.size());
    if (n > 3) {
        // Sums around the means: the normal equations of y = M + beta cos(2 pi t) + gamma sin(2 pi t)
        // in raw sums lose every digit when the readings cover a short part of the day.
        times.cMean = sc / n;
        times.sMean = ss / n;
        for (std::size_t k = 0; k < times.rows.size(); ++k) {
            const double dc = times.dc[k] -= times.cMean;
            const double ds = times.ds[k] -= times.sMean;
            times.cc += dc * dc;
            times.zz += ds * ds;
            times.cz += dc * ds;
        }
    }
    for (int c = 0; c < 3; ++c) // "PS", "PD", "FC"
        computeCosinor(c, readings, times, stats[c]);
}

TMAPAAnalyzer::DippingClass TMAPAAnalyzer::dippingClass(const StatStruct& systolic)
{
    const double fall = systolic.fallPercent;
    if (!systolic.hasFall || std::isnan(fall))
        return DippingClass::None;
    if (fall < 0)
        return DippingClass::Riser;
    if (fall < 10)
        return DippingClass::NonDipper;
    if (fall < 20)
        return DippingClass::Dipper;
    return DippingClass::OverDipper;
}

double TMAPAAnalyzer::studentT95(int df)
{
    if (df < 1)
        return 0;
    return df <= 100 ? StudentT95Table[df - 1] : StudentT95Large;
}

int TMAPAAnalyzer::outsideLength() const
{
    return periodrule::outsideLength(MinuteOfDay(periodStart), MinuteOfDay(periodEnd));
}

bool TMAPAAnalyzer::inPeriodAt(int offset, int length) const
{
    return periodrule::inPeriod(periodMode, offset, length);
}

bool TMAPAAnalyzer::inPeriod(int index)
{
    if (periodMode == COMPLETE_PERIOD)
        return true;
    if (!signal)
        return false;
    return inPeriodAt(offsetFromEnd(MinuteOfDay(signal->getTime(index)), MinuteOfDay(periodEnd)), outsideLength());
}

void TMAPAAnalyzer::reset()
{
    // The cosinor fields are cleared too, so a recording edited below four valid readings shows no
    // stale fit.
    for (StatStruct& s : stats)
        s = StatStruct();
    sysLoadCount = 0;
    diaLoadCount = 0;
    excludedCount = 0;
    validCount = 0;
}

void TMAPAAnalyzer::computeStatistics(const Readings& readings)
{
    const int length = outsideLength();
    const int endMinute = MinuteOfDay(periodEnd);
    const std::size_t count = readings.rows.size();
    // The valid readings of the period, kept for the deviation pass.
    std::vector<const Readings::Row*> used;
    used.reserve(count);
    std::array<std::uint64_t, CHANNEL_COUNT> sums{}; // 100 000 double products overflow 32 bits

    for (const Readings::Row& r : readings.rows) {
        const int offset = offsetFromEnd(r.minute, endMinute);
        if (!inPeriodAt(offset, length))
            continue;
        if (r.excluded) {
            ++excludedCount;
            continue;
        }
        ++validCount;
        used.push_back(&r);

        const bool inside = offset > length;
        // Compared as signed numbers: the values fit 16 bits, the limits may be anything.
        if (static_cast<int>(r.values[0]) > (inside ? insidePS : outsidePS))
            ++sysLoadCount;
        if (static_cast<int>(r.values[1]) > (inside ? insidePD : outsidePD))
            ++diaLoadCount;

        for (int c = 0; c < CHANNEL_COUNT; ++c) {
            const std::uint32_t v = r.values[c];
            StatStruct& st = stats[c];
            sums[c] += v;
            // Strict comparisons: the first reading with the extreme value keeps it.
            if (v < st.min) {
                st.min = v;
                st.minTime = r.time;
            }
            if (v > st.max) {
                st.max = v;
                st.maxTime = r.time;
            }
        }
    }

    if (validCount == 0)
        return;

    const auto n = static_cast<std::uint64_t>(validCount);
    std::vector<float> terms;
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
        StatStruct& st = stats[c];
        st.mean = static_cast<std::uint32_t>((2 * sums[c] + n) / (2 * n)); // floor(sum / n + 0.5)
        // (v - mean)^2 / n of each reading added in single precision, in reading order. Signed
        // difference: the value may lie below the mean.
        const auto term = [&](std::int64_t v) {
            const std::int64_t d = v - static_cast<std::int64_t>(st.mean);
            return static_cast<float>(static_cast<double>(d * d) / validCount);
        };
        float sd = 0;
        const std::int64_t lowest = st.min, span = static_cast<std::int64_t>(st.max) - lowest + 1;
        if (span <= validCount) {
            // Fewer values than readings: each value's term is divided out once and looked up.
            terms.resize(static_cast<std::size_t>(span));
            for (std::int64_t k = 0; k < span; ++k)
                terms[static_cast<std::size_t>(k)] = term(lowest + k);
            for (const Readings::Row* r : used)
                sd += terms[static_cast<std::size_t>(r->values[c] - lowest)];
        } else {
            for (const Readings::Row* r : used)
                sd += term(r->values[c]);
        }
        st.sd = std::sqrt(sd);
    }
}

void TMAPAAnalyzer::computeCosinor(int channel, const Readings& readings, const CosinorTimes& times,
                                   StatStruct& results)
{
    const std::size_t count = times.rows.size();
    const double n = static_cast<double>(count);
    if (n <= 3)
        return; // at least 4 valid readings are needed

    std::vector<double> y(count);
    double sy = 0;
    for (std::size_t k = 0; k < count; ++k) {
        y[k] = readings.rows[static_cast<std::size_t>(times.rows[k])].values[channel];
        sy += y[k];
    }
    const auto [lowest, highest] = std::minmax_element(y.begin(), y.end());
    const double yMin = *lowest, yMax = *highest;
    const double yMean = sy / n;
    const double cMean = times.cMean, sMean = times.sMean, cc = times.cc, zz = times.zz, cz = times.cz;
    double cy = 0, zy = 0, tss = 0;
    // The values are whole numbers: their sums are exact.
    std::int64_t awakeSum = 0, asleepSum = 0, awakeCount = 0, asleepCount = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double dy = y[k] - yMean;
        cy += times.dc[k] * dy;
        zy += times.ds[k] * dy;
        tss += dy * dy;
        if (times.asleep[k]) {
            asleepSum += static_cast<std::int64_t>(y[k]);
            ++asleepCount;
        } else {
            awakeSum += static_cast<std::int64_t>(y[k]);
            ++awakeCount;
        }
    }

    // The coefficient of variation uses the true TSS: equal readings vary by 0 %.
    results.hasVariation = yMean != 0;
    results.variationPercent = results.hasVariation ? std::sqrt(tss / (n - 1)) / yMean * 100 : 0;
    // (awake mean - asleep mean) / awake mean x 100 multiplied out over the sums, reduced, then one
    // division: an exact ratio such as 10 % comes out exact, where the quotient of the means lands a
    // hair below and would class the patient one class lower.
    if (awakeCount != 0 && asleepCount != 0 && awakeSum > 0) {
        if (awakeCount + asleepCount <= ExactFallReadings) {
            const std::int64_t difference = awakeSum * asleepCount - asleepSum * awakeCount;
            const std::int64_t base = awakeSum * asleepCount;
            const std::int64_t common = std::gcd(difference, base);
            results.fallPercent = static_cast<double>(100 * (difference / common)) / static_cast<double>(base / common);
        } else {
            const double awakeMean = static_cast<double>(awakeSum) / static_cast<double>(awakeCount);
            const double asleepMean = static_cast<double>(asleepSum) / static_cast<double>(asleepCount);
            results.fallPercent = 100 * (awakeMean - asleepMean) / awakeMean;
        }
        results.hasFall = true;
    }

    // The 2 x 2 system of beta and gamma is numerically singular when its smaller eigenvalue is lost
    // in the rounding of the larger (readings at fewer than three times of day make it exactly so).
    const double det = cc * zz - cz * cz;
    const double largest = 0.5 * (cc + zz + std::hypot(cc - zz, 2 * cz));
    if (!(det > SingularRatio * largest * largest))
        return; // no curve: mesor, amplitude, acrophase, rhythm and confidence stay 0
    const double beta = (zz * cy - cz * zy) / det;
    const double gamma = (cc * zy - cz * cy) / det;
    const double mesor = yMean - beta * cMean - gamma * sMean;
    const double amplitude = std::sqrt(beta * beta + gamma * gamma);
    // A least-squares curve whose MESOR lies outside the readings' range, or whose amplitude exceeds
    // that range, is the far end of a curve the readings do not fix (they cover a short part of the
    // day): no figure a clinic could read.
    const double slack = 1e-9 * std::max(1.0, std::abs(yMax));
    if (mesor < yMin - slack || mesor > yMax + slack || amplitude > yMax - yMin + slack)
        return;
    if (times.coveredMinutes < LeastCoveredMinutes)
        return;

    double rss = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const double residual = (y[k] - yMean) - beta * times.dc[k] - gamma * times.ds[k];
        rss += residual * residual;
    }
    // t sigma sqrt((sum c^2 sum s^2 - (sum cs)^2) / (N^3 (XZ - T^2))), the same quantity written
    // over the centred sums: 1/N + the means' quadratic form in the inverse of the centred matrix.
    const double sigma = std::sqrt(rss / (n - 3));
    const double spread = (zz * cMean * cMean + cc * sMean * sMean - 2 * cz * cMean * sMean) / det;
    const double confidence = studentT95(static_cast<int>(n) - 3) * sigma * std::sqrt(1 / n + spread);
    // A MESOR known no better than the readings' own spread is no result: the half-width shown after
    // the MESOR ("±") wider than the readings' range.
    if (!(confidence <= yMax - yMin + slack))
        return;
    results.fitted = true;
    results.mesor = mesor;
    results.amplitude = amplitude;
    results.acrophase = std::atan2(-gamma, beta);
    const double rhythmTss = tss == 0 ? 1 : tss;
    // Within 0..100 for a least-squares fit; the bounds only hold off rounding.
    results.rhythmPercent = std::clamp((rhythmTss - rss) / rhythmTss * 100, 0.0, 100.0);
    results.mesorConfidence = confidence;
}

int TMAPAAnalyzer::acrophaseMinute(const StatStruct& s)
{
    // An amplitude below 0.005 prints as 0.00.
    if (!s.fitted || !(s.amplitude >= 0.005))
        return -1;
    const float f = static_cast<float>((2 * std::numbers::pi - s.acrophase) * (1 / std::numbers::pi) * 0.5);
    const float day = 24 * f;
    const int h = static_cast<int>(day);
    const int minutes = static_cast<int>((day - static_cast<float>(h)) * 60);
    return (h % 24) * 60 + minutes;
}
