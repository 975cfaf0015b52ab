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

// Console output as usual, plus each run's mean real time per iteration, so a
// benchmark can report its figure as a ratio against a baseline of the same run.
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
        for (const Run& run : ARuns)
            if (run.iterations > 0 && !run.error_occurred && run.run_type == Run::RT_Iteration)
                FMeans[run.benchmark_name()] = run.real_accumulated_time / double(run.iterations);
        ConsoleReporter::ReportRuns(ARuns);
    }

    // The ratio of two runs' means; no figure when either run is missing.
    void PrintRatio(const std::string& AName, const std::string& AMeasured, const std::string& ABaseline,
                    double AGoal = KNoGoal) const
    {
        const auto measured = FMeans.find(AMeasured);
        const auto baseline = FMeans.find(ABaseline);
        const bool known = measured != FMeans.end() && baseline != FMeans.end() && baseline->second > 0;
        ReportRatio(AName, known ? measured->second / baseline->second : -1, AGoal,
                    AMeasured + " / " + ABaseline);
    }

private:
    std::map<std::string, double> FMeans;
};

} // namespace zelvo
