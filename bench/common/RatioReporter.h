#pragma once

#include <benchmark/benchmark.h>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace zelvo {

// No goal: the ratio is reported for the record only.
constexpr double KNoGoal = 0;

// Reports one measure: prints "RATIO <name>: <ratio> ..." and, when the
// environment names a file in ZELVO_BENCH_RATIOS, appends the line
// "<name>\t<ratio>\t<goal>" there, from which ./zelvo.sh bench builds its table.
// AGoal is the largest ratio that still holds (KNoGoal for none); a negative
// ARatio means the measure has no figure (one of its runs failed).
inline void ReportRatio(const std::string& AName, double ARatio, double AGoal, const std::string& ADetail)
{
    // Qt applications take the user's locale; the figures keep the point.
    std::setlocale(LC_NUMERIC, "C");
    char ratio[32] = "-";
    if (ARatio >= 0)
        std::snprintf(ratio, sizeof ratio, "%.2f", ARatio);
    std::printf("RATIO %s: %s (%s)", AName.c_str(), ratio, ADetail.c_str());
    if (AGoal > 0)
        std::printf(", goal <= %.1f: %s", AGoal, ARatio >= 0 && ARatio <= AGoal ? "holds" : "missed");
    std::printf("\n");
    std::fflush(stdout);
    const char* file = std::getenv("ZELVO_BENCH_RATIOS");
    if (!file || !*file)
        return;
    if (std::FILE* f = std::fopen(file, "a")) {
        std::fprintf(f, "%s\t%s\t%.1f\n", AName.c_str(), ratio, AGoal);
        std::fclose(f);
    }
}

// Console output as usual, plus each run's real time per iteration, so a
// benchmark can report its figure as a ratio against a baseline of the same run.
// With repetitions (./zelvo.sh bench runs them interleaved at random, so that a
// slow spell of the machine falls on measure and baseline alike) the figure is
// the median of the repetitions.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
    bool ReportContext(const Context& AContext) override
    {
        // A Qt application object set the user's locale: one decimal point throughout.
        std::setlocale(LC_NUMERIC, "C");
        return ConsoleReporter::ReportContext(AContext);
    }

    void ReportRuns(const std::vector<Run>& ARuns) override
    {
        for (const Run& run : ARuns) {
            if (run.iterations <= 0 || run.error_occurred)
                continue;
            const double perIteration = run.real_accumulated_time / double(run.iterations);
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                FMedians[run.run_name.str()] = perIteration;
            else if (run.run_type == Run::RT_Iteration)
                FMeans[run.benchmark_name()] = perIteration;
        }
        ConsoleReporter::ReportRuns(ARuns);
    }

    // The ratio of two runs' times; no figure when either run is missing.
    void PrintRatio(const std::string& AName, const std::string& AMeasured, const std::string& ABaseline,
                    double AGoal = KNoGoal) const
    {
        const double measured = TimeOf(AMeasured);
        const double baseline = TimeOf(ABaseline);
        const bool known = measured >= 0 && baseline > 0;
        ReportRatio(AName, known ? measured / baseline : -1, AGoal, AMeasured + " / " + ABaseline);
    }

private:
    // The median of the repetitions when there were several, else the one run's mean; -1 when unknown.
    double TimeOf(const std::string& ABenchmark) const
    {
        if (const auto median = FMedians.find(ABenchmark); median != FMedians.end())
            return median->second;
        if (const auto mean = FMeans.find(ABenchmark); mean != FMeans.end())
            return mean->second;
        return -1;
    }

    std::map<std::string, double> FMeans;
    std::map<std::string, double> FMedians;
};

} // namespace zelvo
