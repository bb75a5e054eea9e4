#include "calibrate_command.h"

#include "chosen_source.h"
#include "recorder/input_latencies.h"
#include "recorder/latency_calibration.h"
#include "recorder/record_input_factory.h"
#include "recorder/record_messages.h"

#include <chrono>
#include <iostream>
#include <memory>

namespace {

// The clicks take about four seconds to play and arrive; a source that sends
// in bursts a few more.
constexpr std::chrono::seconds CalibrationLimit(15);

} // namespace

int RunCalibrate(const TCalibrateOptions& options)
{
    const std::unique_ptr<TRecordInput> input = CreateRecordInput();
    const TRecordSourceList list = ReadyRecordSources(*input);
    const TRecordSource& source = ChosenSourceOrFail(list, options.Source);
    TLatencyCalibration calibration(*input);
    calibration.Start(source.Info.Index);
    calibration.WaitFinished(CalibrationLimit);
    const double seconds = calibration.Result();
    TInputLatencies().Store(source.Info.Name, seconds);
    std::cout << LatencyText(seconds) << '\n';
    return 0;
}
