#pragma once

#include "core/platform/metrics_game_state_handler.h"

#include <vector>

namespace QL50 {

// The metrics recorder of the engine: each block becomes one line of the
// metrics file, "name,DD.MM.YYYY,hh:mm:ss,<play seconds>" and then the
// block's values, comma-separated and quoted where needed, ending in CR LF.
// At its end it writes the elapsed blocks now due, saves the play time and
// adds two records describing the computer ("ComputerSpecFields" and
// "ComputerSpecs", from the setting "specs" that "getspecs" fills).
class TFieldTestHandler : public TMetricsGameStateHandler
{
public:
    TFieldTestHandler() = default;
    ~TFieldTestHandler() override;

    void WriteBlock(const TStatusBlock& block, const TRecorderState& state) override;

private:
    void AppendRecord(const str& name, const std::vector<str>& values);
    void WriteComputerDescription();
};

// A value as the metrics file holds it: double quotes doubled, and the whole
// quoted when it holds a comma or does not begin with a digit.
str MetricsCsvValue(const str& value);

} // namespace QL50
