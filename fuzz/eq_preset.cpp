// Equalizer preset files (.zveq).

#include "effects/eq_preset_manager.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_targets.h"
#include "fuzz/scratch_folder.h"

int FuzzEqPreset(const std::uint8_t* data, std::size_t size)
{
    const TScratchFile file("preset.zveq", data, size);
    TEqPreset loaded;
    // The scratch file always exists, so LoadPreset must accept any bytes in it, or the check
    // aborts.
    FuzzCheck(TEqPresetManager::LoadPreset(file.Path(), loaded), "a readable file loads");
    for (const int band : loaded.Bands)
        FuzzCheck(band >= -15 && band <= 15, "bands read within -15..15 dB");
    FuzzCheck(!loaded.Name.empty(), "a preset has a name");

    // Saving into the file keeps what it held and the bands read back.
    TEqPreset changed = loaded;
    // Each band moves one step and wraps 15 to -15, so every band changes but stays within
    // -15..15. For example, 14 becomes 15 and 15 becomes -15.
    for (int& band : changed.Bands)
        band = band == 15 ? -15 : band + 1;
    TEqPresetManager::SavePreset(file.Path(), changed);
    TEqPreset reloaded;
    FuzzCheck(TEqPresetManager::LoadPreset(file.Path(), reloaded), "a saved preset loads");
    FuzzCheck(reloaded.Bands == changed.Bands, "saved bands read back");
    FuzzCheck(reloaded.Index == loaded.Index && reloaded.Name == loaded.Name,
        "saving the bands keeps the preset's index and name");
    return 0;
}

ZV_FUZZ_ENTRY(FuzzEqPreset)
