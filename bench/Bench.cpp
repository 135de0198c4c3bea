#include "Bench.h"

#include <malloc.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace bench {

void fail(const std::string &what)
{
    throw std::runtime_error(what + (errno ? std::string(": ") + std::strerror(errno) : ""));
}

void progress(const std::string &what)
{
    std::fprintf(stderr, "bench: %s\n", what.c_str());
}

std::string format(const char *pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double timed(const std::function<void()> &step)
{
    const auto start = Clock::now();
    step();
    return millisecondsSince(start);
}

// Before each step the allocator hands its free memory back to the system, so that neither
// side finds pages the other has already touched: both pay for fresh memory, as a program
// that reads its first file does.
std::pair<double, double> interleaved(int runs, const std::function<double()> &first,
                                      const std::function<double()> &second)
{
    const auto fresh = [](const std::function<double()> &step) {
        ::malloc_trim(0);
        return step();
    };
    // One untimed round each brings the file into the page cache.
    fresh(first);
    fresh(second);
    std::vector<double> a, b;
    for (int r = 0; r < runs; ++r) {
        if (r % 2 == 0) {
            a.push_back(fresh(first));
            b.push_back(fresh(second));
        } else {
            b.push_back(fresh(second));
            a.push_back(fresh(first));
        }
    }
    return {median(a), median(b)};
}

} // namespace bench
