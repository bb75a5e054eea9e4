/*
 * Builds zelvora-cli's help text. UsageTemplate returns the full translated help with the marks
 * {fade} and {gap} still in it. UsageText fills those marks with the join's default fade and gap:
 * NumberText writes each one as its shortest round-trip decimal, and ReplaceMark puts it in place.
 * ShortUsageText returns the brief reminder, which has no marks and goes out exactly as
 * translated. Each text reaches Tr as one literal, so a translation replaces the whole text at
 * once.
 */
#include "cli_usage.h"

#include "base/translation.h"
#include "joiner/join_task.h"

#include <array>
#include <charconv>

namespace {

// The help text with {fade} and {gap} for the join's defaults.
std::string UsageTemplate()
{
    // The marks stay inside the translated text, so each language's entry places the numbers where
    // its own sentence needs them; a translation that drops a mark shows no number there.
    return Tr(
        "用法：\n"
        "  zelvora-cli info SOURCE [--start TIME] [--end TIME]\n"
        "  zelvora-cli cut SOURCE -o OUTPUT --start TIME --end TIME [选项]\n"
        "  zelvora-cli play SOURCE [--start TIME] [--end TIME] [音效选项]\n"
        "  zelvora-cli join FILE... -o OUTPUT [--fade SECONDS] [--gap SECONDS] [--bitrate KBPS] "
        "[--loudness LUFS] [--force]\n"
        "  zelvora-cli sources\n"
        "  zelvora-cli record -o OUTPUT --seconds N [--source INDEX] [--volume 10..100] [--backing FILE]\n"
        "                     [--backing-volume 10..100] [--force]\n"
        "  zelvora-cli calibrate [--source INDEX]\n"
        "  zelvora-cli --version\n"
        "\n"
        "info 在各行写出 length_ms、rate、channels、format、lossless（mp3、aac 或 no：能否以原始音质\n"
        "剪切，见 --bitrate source），以及 --start 到 --end 这一段（默认整个文件）的综合响度\n"
        "loudness_lufs 和真峰值 true_peak_dbtp。\n"
        "TIME 的格式为 mm:ss.zzz，例如 01:30.250；从 100 分钟起分钟为三位或更多位。\n"
        "\n"
        "cut 的选项：\n"
        "  -o, --output FILE       输出文件；不以 .mp3 或 .m4r（按格式）结尾时加上它，\n"
        "                          m4r 格式时 .mp3 换成 .m4r\n"
        "  --start TIME            开始时间\n"
        "  --end TIME              结束时间，不能超出源文件的长度\n"
        "  --format mp3|m4r        输出格式，默认 mp3\n"
        "  --bitrate KBPS          32 40 48 56 64 80 96 112 128 160 192 224 256 320，默认 128\n"
        "  --bitrate source        原始音质（不重新编码）：复制源文件自己的帧，精确到样本；只用于\n"
        "                          MP3 源文件剪切为 mp3、AAC 源文件剪切为 m4r，不能与音效选项同用，\n"
        "                          开头和结尾没有渐起渐落\n"
        "  --gain DB               增大音量，-20 到 20 分贝\n"
        "  --loudness LUFS         响度标准化：把这一段的综合响度调到目标，-40 到 -5（常用 -14）\n"
        "  --no-limit              不防止削波：增益和响度标准化之后不经限幅器（默认把真峰值\n"
        "                          压在 -1 dBTP 以下）\n"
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
        "相同的音效选项（--gain --loudness --no-limit --tempo --fade-in --fade-out --eq --eq-preset）\n"
        "和 --exact-edges，\n"
        "放完后返回。\n"
        "\n"
        "join 按给出的顺序把各文件合并成一个 MP3 文件，写成后把路径写到标准输出：\n"
        "  -o, --output FILE       输出文件；不以 .mp3 结尾时加上 .mp3\n"
        "  --fade SECONDS          前后衔接时的淡入淡出时长，0 到 60 秒，默认 {fade}\n"
        "  --gap SECONDS           文件之间的间隔，-60 到 60 秒，默认 {gap}；小于 0 时前后重叠\n"
        "  --bitrate KBPS          同 cut，默认 128\n"
        "  --loudness LUFS         先把每个文件的综合响度调到同一目标（-40 到 -5），再合并\n"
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
    // std::to_chars with no format or precision writes the shortest text that parses back to the
    // same double: 0.5 gives "0.5", 2.0 gives "2" and -0.5 gives "-0.5". Thirty-two characters
    // hold any double in that form.
    std::array<char, 32> text {};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    // to_chars writes no terminator, so the string is taken from the start up to result.ptr, which
    // points one past the last character written.
    return std::string(text.data(), result.ptr);
}

// A translation that lost the mark goes without the value rather than fail.
void ReplaceMark(std::string& text, const std::string& mark, const std::string& value)
{
    // Only the first occurrence of the mark is replaced. With a value of "0.5", the text "默认
    // {fade}" becomes "默认 0.5"; a text without the mark comes back unchanged.
    if (const std::size_t at = text.find(mark); at != std::string::npos)
        text.replace(at, mark.size(), value);
}

} // namespace

std::string UsageText()
{
    // The two marks differ and the inserted numbers contain no braces, so filling {fade} cannot
    // create or remove a {gap} mark, and the order of the two calls does not matter.
    std::string text = UsageTemplate();
    ReplaceMark(text, "{fade}", NumberText(DefaultJoinFade));
    ReplaceMark(text, "{gap}", NumberText(DefaultJoinGap));
    return text;
}

std::string ShortUsageText()
{
    // main prints this reminder on standard error after a usage error's message, so it lists only
    // the command forms and sends the reader to --help for the options.
    return Tr("用法：zelvora-cli info SOURCE\n"
              "      zelvora-cli cut SOURCE -o OUTPUT --start TIME --end TIME [选项]\n"
              "      zelvora-cli play SOURCE [--start TIME] [--end TIME] [音效选项]\n"
              "      zelvora-cli join FILE... -o OUTPUT [选项]\n"
              "      zelvora-cli sources\n"
              "      zelvora-cli record -o OUTPUT --seconds N [选项]\n"
              "      zelvora-cli calibrate [--source INDEX]\n"
              "详见 zelvora-cli --help。\n");
}
