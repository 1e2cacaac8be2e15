// The console report of Google Benchmark, remembering the median real time
// of each benchmark run with repetitions, so that a benchmark program can
// print ratios between the figures of one run.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the benchmark of that name; 0 when it did not run.
  double Median(const std::string& name) const {
    const auto at = medians_.find(name);
    return at == medians_.end() ? 0 : at->second;
  }

 private:
  std::map<std::string, double> medians_;
};
