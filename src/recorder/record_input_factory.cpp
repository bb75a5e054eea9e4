/*
 * Chooses the model at run time. The engine's capture devices are created once and handed to
 * whichever model is chosen, and the mixer model also receives OpenAlsaMixer's port.
 */
#include "recorder/record_input_factory.h"

#include "recorder/alsa_mixer_port.h"
#include "recorder/device_list_record_input.h"
#include "recorder/engine_capture_devices.h"
#include "recorder/mixer_control_record_input.h"
#include "recorder/sound_server.h"

std::unique_ptr<TRecordInput> CreateRecordInput()
{
    auto devices = std::make_unique<TEngineCaptureDevices>();
    if (SoundServerAnswers())
        return std::make_unique<TDeviceListRecordInput>(std::move(devices));
    return std::make_unique<TMixerControlRecordInput>(std::move(devices), OpenAlsaMixer());
}
