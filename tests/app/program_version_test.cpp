// The version is told the same everywhere: by both programs' --version, the
// About page, the package, its changelog and the software centre's metadata.

#include "app/main_form.h"
#include "jobs/ui/cutter_progress_form.h"
#include "support/command.h"

#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <sstream>
#include <string>

using namespace zvtest;

namespace {

// Reads a whole file into a string. A file that cannot be opened yields an empty string, so Found
// returns "" and the comparison fails.
std::string ReadAll(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The first group of pattern in text, "" when it does not match.
std::string Found(const std::string& text, const std::string& pattern)
{
    std::smatch match;
    // match[1] is the first capture group; every pattern passed here has exactly one.
    return std::regex_search(text, match, std::regex(pattern)) ? match[1].str() : std::string();
}

TEST(ProgramVersion, EveryPlaceTellsTheSameVersion)
{
    const CommandResult window = runCommand({ binDir() + "/zelvora", "--version" });
    EXPECT_EQ(window.exitCode, 0) << window.err;
    // Without the multiline flag, ^ and $ anchor to the whole output, so --version must print
    // exactly one line: the program name, a space, the version and a newline.
    const std::string version = Found(window.out, R"(^zelvora (\S+)\n$)");
    ASSERT_FALSE(version.empty()) << window.out;

    const CommandResult cli = runCommand({ binDir() + "/zelvora-cli", "--version" });
    EXPECT_EQ(cli.exitCode, 0) << cli.err;
    EXPECT_EQ(cli.out, "zelvora-cli " + version + "\n");

    TCutterProgressForm progress;
    TMainForm form(progress);
    QStringList aboutTexts;
    for (const QLabel* label : form.findChild<QGroupBox*>("gboxAbout")->findChildren<QLabel*>())
        aboutTexts << label->text();
    EXPECT_TRUE(aboutTexts.contains(QStringLiteral("版本：") + QString::fromStdString(version)))
        << aboutTexts.join(" | ").toStdString();

    // The build tree is the parent of the binary folder; the packaging config and metainfo are
    // generated there.
    const std::string build = binDir() + "/..";
    EXPECT_EQ(Found(ReadAll(build + "/CPackConfig.cmake"), R"re(set\(CPACK_PACKAGE_VERSION "([^"]+)"\))re"),
        version);
    EXPECT_EQ(
        Found(ReadAll(std::string(ZV_SOURCE_DIR) + "/data/package/changelog"), R"re(^zelvora \(([^)]+)\))re"),
        version);
    const std::string metainfo = ReadAll(build + "/data/package/org.zelvora.zelvora.metainfo.xml");
    EXPECT_EQ(Found(metainfo, R"re(<release version="([^"]+)")re"), version);
}

} // namespace
