/*
 * Parses each subcommand's arguments into its options struct, throwing TUsageError for anything
 * wrong. SplitArgs sorts the arguments once into option values and files, against the subcommand's
 * lists of known value and flag options. Each Parse…Options function then reads the values by name
 * and checks them with shared parsers for numbers, times, ranges and effects. Cut and play share
 * the effect options through ParseEffectOptions.
 */
#include "cli_options.h"

#include "base/app_error.h"
#include "base/time_text.h"
#include "base/translation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

// Options and their values as given; files in the order given.
struct TRawArgs {
    // Flags are stored with an empty value; each value option appears at most once.
    std::map<std::string, std::string> Values;
    std::vector<std::string> Files;
};

TRawArgs SplitArgs(const std::vector<std::string>& args, const std::vector<std::string>& valueOptions,
    const std::vector<std::string>& flagOptions)
{
    const auto known = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    TRawArgs raw;
    bool onlyFiles = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A single "-", or any argument that does not start with '-', is a file; after "--", every
        // argument is a file.
        if (onlyFiles || arg.size() < 2 || arg[0] != '-') {
            raw.Files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            onlyFiles = true;
            continue;
        }
        std::string name = arg;
        std::optional<std::string> value;
        // Only long options take "=value": "-o=x" is looked up whole and refused as unknown.
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        // "-o" is the only short alias.
        if (name == "-o")
            name = "--output";
        // A flag given "=value" does not match as a flag; unless it is also a value option,
        // "--force=1" is refused as unknown. A repeated flag just sets the same empty value again.
        if (known(flagOptions, name) && !value) {
            raw.Values[name] = "";
        } else if (known(valueOptions, name)) {
            if (!value) {
                if (i + 1 == args.size())
                    throw TUsageError(Tr("选项 %s 缺少值", name));
                // The next argument is taken as the value even when it starts with '-', so "--gain
                // -3" works.
                value = args[++i];
            }
            if (raw.Values.count(name))
                throw TUsageError(Tr("选项 %s 只能给出一次", name));
            raw.Values[name] = *value;
        } else {
            throw TUsageError(Tr("未知的选项：%s", arg));
        }
    }
    return raw;
}

std::string OneFile(const TRawArgs& raw)
{
    if (raw.Files.empty())
        throw TUsageError(Tr("缺少源文件"));
    if (raw.Files.size() > 1)
        throw TUsageError(Tr("只能给出一个源文件，多余的参数：%s", raw.Files[1]));
    // An empty argument counts as a file because it is shorter than two characters, and it is
    // refused here.
    if (raw.Files.front().empty())
        throw TUsageError(Tr("源文件名为空"));
    return raw.Files.front();
}

double ParseNumber(const std::string& text, const std::string& option)
{
    char* end = nullptr;
    // strtod leaves end at the start of an empty text, so without the empty check "" would read as
    // 0. strtod also accepts leading blanks, hex, "inf" and "nan"; isfinite refuses the last two.
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw TUsageError(Tr("选项 %s 的值不是数字：%s", option, text));
    return value;
}

double ParseInRange(
    const std::string& text, const std::string& option, double low, double high, const std::string& rangeText)
{
    const double value = ParseNumber(text, option);
    // Both bounds are inclusive.
    if (value < low || value > high)
        throw TUsageError(Tr("%s：%s", rangeText, text));
    return value;
}

std::uint32_t ParseTime(const std::string& text, const std::string& option)
{
    try {
        return TimeTextToMs(text);
    } catch (const AppError&) {
        // Any AppError from TimeTextToMs becomes a usage error that names the option.
        throw TUsageError(Tr("选项 %s 的时间无效（格式为 mm:ss.zzz）：%s", option, text));
    }
}

std::uint32_t ParseFadeMs(const std::string& text, const std::string& option)
{
    const double seconds
        = ParseInRange(text, option, 0, 60, Tr("选项 %s 的淡变时长必须在 0 到 60 秒之间", option));
    // strtod takes more than decimal seconds ("0x1E", a leading tab), which
    // SecondsTextToMs would read as 0: no fade instead of the one asked for.
    const std::uint32_t ms = SecondsTextToMs(text);
    // The difference is taken in double. "1.5" gives 1500 on both sides and passes. "0x1E" gives
    // 30 seconds from strtod but 0 ms from SecondsTextToMs, a difference of 30000, so it is
    // refused.
    if (std::abs(ms - seconds * 1000) >= 1)
        throw TUsageError(Tr("选项 %s 的值不是数字：%s", option, text));
    return ms;
}

std::array<float, 10> ParseEqBands(const std::string& text)
{
    const std::string rangeText = Tr("选项 --eq 需要 10 个 -15 到 15 之间的分贝数，以逗号分隔");
    std::array<float, 10> bands {};
    std::size_t count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        const std::string item
            = text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
        // Checked before storing, so an eleventh item is refused before it is parsed.
        if (count == bands.size())
            throw TUsageError(Tr("%s：%s", rangeText, text));
        // An empty item, as in "1,,2" or a trailing comma, fails ParseNumber as not a number.
        bands[count++] = static_cast<float>(ParseInRange(item, "--eq", -15, 15, rangeText));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
    // Fewer than ten items are refused here.
    if (count != bands.size())
        throw TUsageError(Tr("%s：%s", rangeText, text));
    return bands;
}

const std::string* Value(const TRawArgs& raw, const std::string& name)
{
    const auto it = raw.Values.find(name);
    return it == raw.Values.end() ? nullptr : &it->second;
}

int ParseBitrate(const std::string& text)
{
    const double kbps = ParseNumber(text, "--bitrate");
    if (!IsOfferedBitrate(kbps))
        throw TUsageError(Tr("比特率必须是 32 40 48 56 64 80 96 112 128 160 192 224 256 320 之一：%s", text));
    return static_cast<int>(kbps);
}

std::string RequiredOutput(const TRawArgs& raw)
{
    const std::string* output = Value(raw, "--output");
    if (!output)
        throw TUsageError(Tr("缺少输出文件（--output）"));
    if (output->empty())
        throw TUsageError(Tr("输出文件名为空"));
    return *output;
}

int ParseWhole(const std::string& text, const std::string& option, int low, int high)
{
    const std::string rangeText
        = Tr("选项 %s 必须是 %s 到 %s 之间的整数", option, std::to_string(low), std::to_string(high));
    const double value = ParseInRange(text, option, low, high, rangeText);
    // ParseInRange accepts fractions, so "12.5" is refused here as not whole.
    if (value != std::floor(value))
        throw TUsageError(Tr("%s：%s", rangeText, text));
    return static_cast<int>(value);
}

float ParseLoudness(const std::string& text)
{
    return static_cast<float>(
        ParseInRange(text, "--loudness", -40, -5, Tr("响度目标必须在 -40 到 -5 LUFS 之间")));
}

// Value options shared by cut and play and read by ParseEffectOptions; the --no-limit flag it also
// reads is listed in their flag lists instead.
const std::vector<std::string> EffectOptionNames { "--gain", "--tempo", "--fade-in", "--fade-out", "--eq",
    "--eq-preset", "--loudness" };

void ParseEffectOptions(const TRawArgs& raw, TEffectOptions& options)
{
    if (const auto* gain = Value(raw, "--gain"))
        options.GainDb = static_cast<float>(
            ParseInRange(*gain, "--gain", -20, 20, Tr("音量增益必须在 -20 到 20 分贝之间")));
    if (const auto* tempo = Value(raw, "--tempo"))
        options.TempoPercent = static_cast<float>(
            ParseInRange(*tempo, "--tempo", -50, 100, Tr("速度变化必须在 -50 到 100 之间")));
    if (const auto* fade = Value(raw, "--fade-in"))
        options.FadeInMs = ParseFadeMs(*fade, "--fade-in");
    if (const auto* fade = Value(raw, "--fade-out"))
        options.FadeOutMs = ParseFadeMs(*fade, "--fade-out");
    if (const auto* eq = Value(raw, "--eq"))
        options.EqBands = ParseEqBands(*eq);
    if (const auto* preset = Value(raw, "--eq-preset")) {
        // --eq is read just above, so this sees it whatever order the options were given in, since
        // all values are already in the map.
        if (options.EqBands)
            throw TUsageError(Tr("--eq 和 --eq-preset 只能用一个"));
        if (preset->empty())
            throw TUsageError(Tr("均衡器预设文件名为空"));
        options.EqPresetFile = *preset;
    }
    if (const auto* loudness = Value(raw, "--loudness")) {
        // Reads GainDb as set above from --gain.
        if (options.GainDb)
            throw TUsageError(Tr("--gain 和 --loudness 只能用一个"));
        options.LoudnessLufs = ParseLoudness(*loudness);
    }
    options.NoLimit = Value(raw, "--no-limit") != nullptr;
}

} // namespace

bool TEffectOptions::HasEffects() const
{
    return GainDb || TempoPercent || FadeInMs || FadeOutMs || EqBands || !EqPresetFile.empty()
        || LoudnessLufs;
}

bool WantsHelp(const std::vector<std::string>& args)
{
    // Scanning stops at "--", so a file named "--help" after it is not taken as a request for
    // help. No option is parsed first, so help is found even among bad options.
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

TInfoOptions ParseInfoOptions(const std::vector<std::string>& args)
{
    const TRawArgs raw = SplitArgs(args, { "--start", "--end" }, {});
    TInfoOptions options;
    options.Source = OneFile(raw);
    if (const auto* start = Value(raw, "--start"))
        options.StartMs = ParseTime(*start, "--start");
    if (const auto* end = Value(raw, "--end"))
        options.EndMs = ParseTime(*end, "--end");
    return options;
}

void ParseSourcesOptions(const std::vector<std::string>& args)
{
    // With both lists empty, any option is refused as unknown and any other argument as extra.
    const TRawArgs raw = SplitArgs(args, {}, {});
    if (!raw.Files.empty())
        throw TUsageError(Tr("sources 不带参数，多余的参数：%s", raw.Files.front()));
}

TRecordOptions ParseRecordOptions(const std::vector<std::string>& args)
{
    const TRawArgs raw = SplitArgs(args,
        { "--output", "--seconds", "--source", "--volume", "--backing", "--backing-volume" }, { "--force" });
    if (!raw.Files.empty())
        throw TUsageError(Tr("record 不带文件参数，多余的参数：%s", raw.Files.front()));
    TRecordOptions options;
    options.Output = RequiredOutput(raw);
    const std::string* seconds = Value(raw, "--seconds");
    if (!seconds)
        throw TUsageError(Tr("缺少录音时长（--seconds）"));
    options.Seconds = ParseNumber(*seconds, "--seconds");
    // 36000 seconds is ten hours.
    if (options.Seconds <= 0 || options.Seconds > 36000)
        throw TUsageError(Tr("录音时长必须大于 0、不超过 36000 秒：%s", *seconds));
    if (const auto* source = Value(raw, "--source"))
        options.Source = ParseWhole(*source, "--source", 0, 9999);
    if (const auto* volume = Value(raw, "--volume"))
        options.Volume = ParseWhole(*volume, "--volume", 10, 100);
    if (const auto* backing = Value(raw, "--backing")) {
        if (backing->empty())
            throw TUsageError(Tr("伴奏文件名为空"));
        options.Backing = *backing;
    }
    if (const auto* volume = Value(raw, "--backing-volume")) {
        if (options.Backing.empty())
            throw TUsageError(Tr("--backing-volume 需要和 --backing 一起用"));
        options.BackingVolume = ParseWhole(*volume, "--backing-volume", 10, 100);
    }
    options.Force = Value(raw, "--force") != nullptr;
    return options;
}

TCalibrateOptions ParseCalibrateOptions(const std::vector<std::string>& args)
{
    const TRawArgs raw = SplitArgs(args, { "--source" }, {});
    if (!raw.Files.empty())
        throw TUsageError(Tr("calibrate 不带文件参数，多余的参数：%s", raw.Files.front()));
    TCalibrateOptions options;
    if (const auto* source = Value(raw, "--source"))
        options.Source = ParseWhole(*source, "--source", 0, 9999);
    return options;
}

TCutOptions ParseCutOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> valueOptions { "--output", "--start", "--end", "--format", "--bitrate" };
    valueOptions.insert(valueOptions.end(), EffectOptionNames.begin(), EffectOptionNames.end());
    const TRawArgs raw = SplitArgs(args, valueOptions, { "--force", "--exact-edges", "--no-limit" });
    // Takes an N_-marked text and translates it only when the error is thrown.
    const auto required = [&raw](const std::string& name, const char* missing) {
        const std::string* text = Value(raw, name);
        if (!text)
            throw TUsageError(Tr(missing));
        return *text;
    };

    TCutOptions options;
    options.Source = OneFile(raw);
    options.Output = RequiredOutput(raw);
    options.StartMs = ParseTime(required("--start", N_("缺少开始时间（--start）")), "--start");
    options.EndMs = ParseTime(required("--end", N_("缺少结束时间（--end）")), "--end");
    if (const auto* format = Value(raw, "--format")) {
        const std::optional<TOutputFormat> parsed = ParseOutputFormat(*format);
        if (!parsed)
            throw TUsageError(Tr("输出格式必须是 mp3 或 m4r：%s", *format));
        options.Format = *parsed;
    }
    if (const auto* bitrate = Value(raw, "--bitrate"))
        options.Bitrate = *bitrate == "source" ? SourceQuality : ParseBitrate(*bitrate);
    ParseEffectOptions(raw, options);
    options.Force = Value(raw, "--force") != nullptr;
    options.ExactEdges = Value(raw, "--exact-edges") != nullptr;
    return options;
}

TPlayOptions ParsePlayOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> valueOptions { "--start", "--end" };
    valueOptions.insert(valueOptions.end(), EffectOptionNames.begin(), EffectOptionNames.end());
    // Play takes neither --output nor --force; its flag list keeps --no-limit for
    // ParseEffectOptions.
    const TRawArgs raw = SplitArgs(args, valueOptions, { "--exact-edges", "--no-limit" });

    TPlayOptions options;
    options.Source = OneFile(raw);
    if (const auto* start = Value(raw, "--start"))
        options.StartMs = ParseTime(*start, "--start");
    if (const auto* end = Value(raw, "--end"))
        options.EndMs = ParseTime(*end, "--end");
    ParseEffectOptions(raw, options);
    options.ExactEdges = Value(raw, "--exact-edges") != nullptr;
    return options;
}

TJoinOptions ParseJoinOptions(const std::vector<std::string>& args)
{
    const TRawArgs raw
        = SplitArgs(args, { "--output", "--fade", "--gap", "--bitrate", "--loudness" }, { "--force" });
    TJoinOptions options;
    TJoinTask& task = options.Task;
    // Every non-option argument, in the order given; unlike cut and play, any number of files are
    // taken.
    task.Files = raw.Files;
    if (task.Files.empty())
        throw TUsageError(Tr("缺少要合并的文件"));
    if (std::find(task.Files.begin(), task.Files.end(), "") != task.Files.end())
        throw TUsageError(Tr("要合并的文件名为空"));
    options.Output = RequiredOutput(raw);
    if (const auto* fade = Value(raw, "--fade")) {
        // One --fade sets both fades, kept in seconds here, whereas cut's fades are turned into
        // milliseconds.
        task.FadeIn = ParseInRange(*fade, "--fade", 0, 60, Tr("选项 --fade 的淡变时长必须在 0 到 60 秒之间"));
        task.FadeOut = task.FadeIn;
    }
    if (const auto* gap = Value(raw, "--gap"))
        task.Gap = ParseInRange(*gap, "--gap", -60, 60, Tr("选项 --gap 的间隔必须在 -60 到 60 秒之间"));
    if (const auto* bitrate = Value(raw, "--bitrate"))
        options.Bitrate = ParseBitrate(*bitrate);
    // Join has no --gain, so there is no conflict to check, unlike ParseEffectOptions.
    if (const auto* loudness = Value(raw, "--loudness"))
        task.LoudnessLufs = ParseLoudness(*loudness);
    options.Force = Value(raw, "--force") != nullptr;
    return options;
}
