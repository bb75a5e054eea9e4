#include "cli_options.h"

#include "base/app_error.h"
#include "base/time_text.h"
#include "base/translation.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>

namespace {

constexpr std::array BitRates { 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320 };

// Options and their values as given; files in the order given.
struct TRawArgs {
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
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string::npos) {
            name = arg.substr(0, equals);
            value = arg.substr(equals + 1);
        }
        if (name == "-o")
            name = "--output";
        if (known(flagOptions, name) && !value) {
            raw.Values[name] = "";
        } else if (known(valueOptions, name)) {
            if (!value) {
                if (i + 1 == args.size())
                    throw TUsageError(Tr("选项 %s 缺少值", name));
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
    if (raw.Files.front().empty())
        throw TUsageError(Tr("源文件名为空"));
    return raw.Files.front();
}

double ParseNumber(const std::string& text, const std::string& option)
{
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (text.empty() || *end != '\0' || !std::isfinite(value))
        throw TUsageError(Tr("选项 %s 的值不是数字：%s", option, text));
    return value;
}

double ParseInRange(
    const std::string& text, const std::string& option, double low, double high, const std::string& rangeText)
{
    const double value = ParseNumber(text, option);
    if (value < low || value > high)
        throw TUsageError(Tr("%s：%s", rangeText, text));
    return value;
}

std::uint32_t ParseTime(const std::string& text, const std::string& option)
{
    try {
        return TimeTextToMs(text);
    } catch (const AppError&) {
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
        if (count == bands.size())
            throw TUsageError(Tr("%s：%s", rangeText, text));
        bands[count++] = static_cast<float>(ParseInRange(item, "--eq", -15, 15, rangeText));
        if (comma == std::string::npos)
            break;
        from = comma + 1;
    }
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
    if (std::find(BitRates.begin(), BitRates.end(), kbps) == BitRates.end())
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
    if (value != std::floor(value))
        throw TUsageError(Tr("%s：%s", rangeText, text));
    return static_cast<int>(value);
}

const std::vector<std::string> EffectOptionNames { "--gain", "--tempo", "--fade-in", "--fade-out", "--eq",
    "--eq-preset" };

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
        if (options.EqBands)
            throw TUsageError(Tr("--eq 和 --eq-preset 只能用一个"));
        if (preset->empty())
            throw TUsageError(Tr("均衡器预设文件名为空"));
        options.EqPresetFile = *preset;
    }
}

} // namespace

bool TEffectOptions::HasEffects() const
{
    return GainDb || TempoPercent || FadeInMs || FadeOutMs || EqBands || !EqPresetFile.empty();
}

namespace {

// The help text with {fade} and {gap} for the join's defaults.
std::string UsageTemplate()
{
    return Tr(
        "用法：\n"
        "  zelvora-cli info SOURCE\n"
        "  zelvora-cli cut SOURCE -o OUTPUT --start TIME --end TIME [选项]\n"
        "  zelvora-cli play SOURCE [--start TIME] [--end TIME] [音效选项]\n"
        "  zelvora-cli join FILE... -o OUTPUT [--fade SECONDS] [--gap SECONDS] [--bitrate KBPS] "
        "[--force]\n"
        "  zelvora-cli sources\n"
        "  zelvora-cli record -o OUTPUT --seconds N [--source INDEX] [--volume 10..100] [--backing FILE]\n"
        "                     [--backing-volume 10..100] [--force]\n"
        "  zelvora-cli calibrate [--source INDEX]\n"
        "\n"
        "info 在各行写出 length_ms、rate、channels 和 format。\n"
        "TIME 的格式为 mm:ss.zzz，例如 01:30.250；从 100 分钟起分钟为三位或更多位。\n"
        "\n"
        "cut 的选项：\n"
        "  -o, --output FILE       输出文件；不以 .mp3 或 .m4r（按格式）结尾时加上它，\n"
        "                          m4r 格式时 .mp3 换成 .m4r\n"
        "  --start TIME            开始时间\n"
        "  --end TIME              结束时间，不能超出源文件的长度\n"
        "  --format mp3|m4r        输出格式，默认 mp3\n"
        "  --bitrate KBPS          32 40 48 56 64 80 96 112 128 160 192 224 256 320，默认 128\n"
        "  --gain DB               增大音量，-20 到 20 分贝\n"
        "  --tempo PERCENT         速度变化（音调不变），-50 到 100\n"
        "  --fade-in SECONDS       淡入时长，0 到 60 秒\n"
        "  --fade-out SECONDS      淡出时长，0 到 60 秒\n"
        "  --eq DB,DB,...          均衡器的 10 个频段（70 180 320 600 1000 3000 6000 12000 14000\n"
        "                          16000 Hz），各 -15 到 15 分贝\n"
        "  --eq-preset FILE.zveq   从均衡器预设文件读取 10 个频段\n"
        "  --force                 覆盖已经存在的输出文件\n"
        "  --exact-edges           不淡入的开头、不淡出的结尾保持与源文件逐样本一致；默认这两处\n"
        "                          各有 3 毫秒从静音渐起、渐落到静音，避免“咔嗒”声\n"
        "  --                      其后的参数都是文件名（用于以 - 开头的文件名）\n"
        "\n"
        "写成的输出文件的路径写到标准输出。\n"
        "\n"
        "play 用默认声音设备播放 --start 到 --end 这一段（默认整个文件），带上与 cut\n"
        "相同的音效选项（--gain --tempo --fade-in --fade-out --eq --eq-preset）和 --exact-edges，\n"
        "放完后返回。\n"
        "\n"
        "join 按给出的顺序把各文件合并成一个 MP3 文件，写成后把路径写到标准输出：\n"
        "  -o, --output FILE       输出文件；不以 .mp3 结尾时加上 .mp3\n"
        "  --fade SECONDS          前后衔接时的淡入淡出时长，0 到 60 秒，默认 {fade}\n"
        "  --gap SECONDS           文件之间的间隔，-60 到 60 秒，默认 {gap}；小于 0 时前后重叠\n"
        "  --bitrate KBPS          同 cut，默认 128\n"
        "  --force                 覆盖已经存在的输出文件\n"
        "\n"
        "sources 列出录音窗口会列出的音源，每行一个：编号、制表符、mix（录得到电脑\n"
        "所播放声音的音源）或 -、制表符、名称。\n"
        "\n"
        "record 像录音窗口那样录音 N 秒，写成 MP3 文件后把路径写到标准输出；Ctrl-C 提前结束录音，\n"
        "已录下的部分照样写成完整的文件：\n"
        "  -o, --output FILE       输出文件\n"
        "  --seconds N             录音时长（秒），大于 0、不超过 36000\n"
        "  --source INDEX          音源编号（见 sources）；默认为录音窗口选中的音源\n"
        "  --volume N              录音音量，10 到 100，默认 40\n"
        "  --backing FILE          伴奏：选 mix 音源时伴奏从声音设备放出、随音源录下；\n"
        "                          选其他音源时伴奏同样放出，并与录音直接混合\n"
        "  --backing-volume N      伴奏音量，10 到 100，默认 100\n"
        "  --force                 覆盖已经存在的输出文件\n"
        "伴奏与录音直接混合时，伴奏放在音源听到它的位置：按声音服务器给出的延迟，或按校准测得的延迟。\n"
        "\n"
        "calibrate 从声音设备放出一串短促的“嗒”声，在音源（--source，默认为录音窗口选中的音源）里\n"
        "找到它们，量出从放出到录到的延迟，按音源名称保存，写出“延迟 N ms”；之后用这个音源、\n"
        "带伴奏的录音（窗口和 record）都按它放置伴奏。听不到“嗒”声时（例如用耳机）什么也不保存，\n"
        "退出码为 1。\n"
        "\n"
        "退出码：0 输出文件已完整写成（play：已放完；sources：已列出）；1 失败；2 命令行有误。\n");
}

// The shortest text that reads back as value: 0.5, -0.5.
std::string NumberText(double value)
{
    std::array<char, 32> text {};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

// A translation that lost the mark goes without the value rather than fail.
void ReplaceMark(std::string& text, const std::string& mark, const std::string& value)
{
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
}

} // namespace

std::string UsageText()
{
    std::string text = UsageTemplate();
    ReplaceMark(text, "{fade}", NumberText(DefaultJoinFade));
    ReplaceMark(text, "{gap}", NumberText(DefaultJoinGap));
    return text;
}

std::string ShortUsageText()
{
    return Tr("用法：zelvora-cli info SOURCE\n"
              "      zelvora-cli cut SOURCE -o OUTPUT --start TIME --end TIME [选项]\n"
              "      zelvora-cli play SOURCE [--start TIME] [--end TIME] [音效选项]\n"
              "      zelvora-cli join FILE... -o OUTPUT [选项]\n"
              "      zelvora-cli sources\n"
              "      zelvora-cli record -o OUTPUT --seconds N [选项]\n"
              "      zelvora-cli calibrate [--source INDEX]\n"
              "详见 zelvora-cli --help。\n");
}

bool WantsHelp(const std::vector<std::string>& args)
{
    for (const std::string& arg : args) {
        if (arg == "--")
            return false;
        if (arg == "--help" || arg == "-h")
            return true;
    }
    return false;
}

std::string ParseInfoOptions(const std::vector<std::string>& args)
{
    return OneFile(SplitArgs(args, {}, {}));
}

void ParseSourcesOptions(const std::vector<std::string>& args)
{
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
    const TRawArgs raw = SplitArgs(args, valueOptions, { "--force", "--exact-edges" });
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
        options.Bitrate = ParseBitrate(*bitrate);
    ParseEffectOptions(raw, options);
    options.Force = Value(raw, "--force") != nullptr;
    options.ExactEdges = Value(raw, "--exact-edges") != nullptr;
    return options;
}

TPlayOptions ParsePlayOptions(const std::vector<std::string>& args)
{
    std::vector<std::string> valueOptions { "--start", "--end" };
    valueOptions.insert(valueOptions.end(), EffectOptionNames.begin(), EffectOptionNames.end());
    const TRawArgs raw = SplitArgs(args, valueOptions, { "--exact-edges" });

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
    const TRawArgs raw = SplitArgs(args, { "--output", "--fade", "--gap", "--bitrate" }, { "--force" });
    TJoinOptions options;
    TJoinTask& task = options.Task;
    task.Files = raw.Files;
    if (task.Files.empty())
        throw TUsageError(Tr("缺少要合并的文件"));
    if (std::find(task.Files.begin(), task.Files.end(), "") != task.Files.end())
        throw TUsageError(Tr("要合并的文件名为空"));
    options.Output = RequiredOutput(raw);
    if (const auto* fade = Value(raw, "--fade")) {
        task.FadeIn = ParseInRange(*fade, "--fade", 0, 60, Tr("选项 --fade 的淡变时长必须在 0 到 60 秒之间"));
        task.FadeOut = task.FadeIn;
    }
    if (const auto* gap = Value(raw, "--gap"))
        task.Gap = ParseInRange(*gap, "--gap", -60, 60, Tr("选项 --gap 的间隔必须在 -60 到 60 秒之间"));
    if (const auto* bitrate = Value(raw, "--bitrate"))
        options.Bitrate = ParseBitrate(*bitrate);
    options.Force = Value(raw, "--force") != nullptr;
    return options;
}
