// The command line's help as a user asks for it: the program's and each
// command's --help list their options, and the manual names every option
// the stamp command's help lists.

#include "cli/CliTest.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <string>

namespace vellinor {
namespace {

class HelpTest : public TCliTest {};

// The "--option" words of a text (roff's "\-" read as "-").
std::set<std::string> OptionsIn(std::string text) {
    for (size_t at = text.find("\\-"); at != std::string::npos; at = text.find("\\-", at))
        text.erase(at, 1);
    std::set<std::string> options;
    const std::regex option("--[a-z][a-z-]*");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), option);
         it != std::sregex_iterator(); ++it)
        options.insert(it->str());
    return options;
}

TEST_F(HelpTest, TheProgramAndEachCommandExplainThemselves) {
    // The program's help lists each command indented by two spaces, and running with no arguments
    // exits with status 2.
    const TRun program = Run({"--help"});
    EXPECT_EQ(program.Status, 0);
    for (const char* command : {"stamp", "convert", "decode", "info", "detect", "formats", "demo"})
        EXPECT_NE(program.Out.find(std::string("  ") + command), std::string::npos) << command;
    EXPECT_EQ(Run({}).Status, 2);

    const struct {
        const char* command;
        std::set<std::string> options;
    } cases[] = {
        {"convert", {"--set", "--allow-partial", "--reencode"}},
        {"decode", {"--allow-partial"}},
        {"info", {}},
        {"detect", {}},
        {"formats", {"--corpus", "--fuzz-seeds", "--mime-types"}},
        {"demo", {"--out-dir"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const TRun help = Run({c.command, "--help"});
        EXPECT_EQ(help.Status, 0) << c.command;
        // rfind from position 0 returns 0 only when the output starts with the usage line.
        EXPECT_EQ(help.Out.rfind(std::string("usage: vellinor-cli ") + c.command, 0), 0u)
            << help.Out;
        // The sets must be equal, so an option added or dropped in the help fails the check; info
        // and detect must list none at all.
        EXPECT_EQ(OptionsIn(help.Out), c.options) << c.command;
    }
}

TEST_F(HelpTest, TheManualNamesEveryStampOption) {
    // Requiring more than 25 options keeps empty or broken help output from passing. The check
    // goes one way only, so the manual may name options the help does not list.
    const std::set<std::string> help = OptionsIn(Run({"stamp", "--help"}).Out);
    EXPECT_GT(help.size(), 25u);
    const std::set<std::string> manual =
        OptionsIn(ReadText(std::string(VELLINOR_SOURCE_DIR) + "/cli/vellinor-cli.1"));
    for (const std::string& option : help)
        EXPECT_TRUE(manual.count(option)) << option << " is not in vellinor-cli.1";
}

} // namespace
} // namespace vellinor
