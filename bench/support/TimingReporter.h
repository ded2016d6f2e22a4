#pragma once
// The reporter every benchmark program prints its table with. It also keeps
// each benchmark's time per iteration, in seconds, under the name the
// benchmark was registered with, so that the program can print its ratios
// after the table. Of repeated runs it gives the fastest (the machine's
// other load only ever adds time) or the median.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class TimingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations <= 0 || run.error_occurred) continue;
            const double iterations = static_cast<double>(run.iterations);
            Times& times = m_times[run.run_name.function_name];
            times.real.push_back(run.real_accumulated_time / iterations);
            times.cpu.push_back(run.cpu_accumulated_time / iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    bool Has(const std::string& name) const { return m_times.count(name) != 0; }
    bool Has(const std::string& a, const std::string& b) const { return Has(a) && Has(b); }

    // Seconds per iteration; 0 for a benchmark that did not run (check Has).
    double Fastest(const std::string& name) const { return Pick(name, &Times::real, false); }
    double FastestCpu(const std::string& name) const { return Pick(name, &Times::cpu, false); }
    double Median(const std::string& name) const { return Pick(name, &Times::real, true); }

private:
    struct Times {
        std::vector<double> real;
        std::vector<double> cpu;
    };

    double Pick(const std::string& name, std::vector<double> Times::*which, bool median) const {
        const auto it = m_times.find(name);
        if (it == m_times.end()) return 0;
        std::vector<double> values = it->second.*which;
        std::sort(values.begin(), values.end());
        return median ? values[values.size() / 2] : values.front();
    }

    std::map<std::string, Times> m_times;
};
