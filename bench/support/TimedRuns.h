#pragma once
// The timed end-to-end benchmarks' samples: milliseconds of each run and their quantiles.

#include <QElapsedTimer>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace benchsupport {

struct Stats
{
    std::vector<double> values;
    void Add(double v) { values.push_back(v); }
    double Quantile(double q)
    {
        if (values.empty())
            return 0;
        std::sort(values.begin(), values.end());
        return values[std::min(values.size() - 1, std::size_t(q * double(values.size())))];
    }
};

inline double Ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace benchsupport
