/*
 * Builds JSON result lines field by field, add formatting and raw joining, until print adds the
 * braces and flushes so that a waiting reader gets the line at once.
 */
#include "probe.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace bench {

Json& Json::add(const char* key, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.4f", value);
    return raw(key, buf);
}

Json& Json::add(const char* key, long long value) {
    return raw(key, std::to_string(value));
}

Json& Json::add(const char* key, const std::string& value) {
    return raw(key, "\"" + value + "\"");
}

void Json::print() const {
    std::printf("{%s}\n", body_.c_str());
    std::fflush(stdout);
}

Json& Json::raw(const char* key, const std::string& value) {
    if (!body_.empty()) body_ += ", ";
    body_ += "\"" + std::string(key) + "\": " + value;
    return *this;
}

int fail(const std::string& why) {
    Json().add("error", why).print();
    return 1;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // An even count takes the upper middle: 20 values give index 10, the eleventh smallest.
    return v[v.size() / 2];
}

DWORD pollInterval() {
    // Read once, on the first call; later changes to the variable go unseen.
    static const DWORD ms = [] {
        const char* v = std::getenv("MORVANE_BENCH_POLL_MS");
        return v ? static_cast<DWORD>(std::atoi(v)) : 1UL;
    }();
    return ms;
}

} // namespace bench
