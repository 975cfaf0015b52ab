#pragma once

#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace zelvo {

// Console output as usual, plus each run's mean real time per iteration, so a
// benchmark can print its figure as a ratio against a baseline of the same run.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& ARuns) override
    {
        for (const Run& run : ARuns)
            if (run.iterations > 0 && !run.error_occurred && run.run_type == Run::RT_Iteration)
                FMeans[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(ARuns);
    }

    void PrintRatio(const std::string& AName, const std::string& AMeasured,
                    const std::string& ABaseline) const
    {
        const auto measured = FMeans.find(AMeasured);
        const auto baseline = FMeans.find(ABaseline);
        if (measured == FMeans.end() || baseline == FMeans.end() || baseline->second <= 0)
            return;
        std::printf("RATIO %s: %.2f (%s / %s)\n", AName.c_str(), measured->second / baseline->second,
                    AMeasured.c_str(), ABaseline.c_str());
    }

private:
    std::map<std::string, double> FMeans;
};

} // namespace zelvo
