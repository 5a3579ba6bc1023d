/*
 * Runs the command-line program through the shell inside a temporary folder made fresh for each
 * test, then collects its exit status and both output streams. SetUp builds the folder name from
 * the process id and the test name, deletes anything left over, and creates the folder; TearDown
 * removes it. Run quotes every argument, sends stdout and stderr to two files in that folder, and
 * reads them back. ReadText and PlainPicture give the tests file contents and a one-colour
 * picture.
 */
#pragma once
// Running `vellinor-cli` as a user does, in a fresh folder for each test:
// the exit status and what it printed.

#include "image/TIEBitmap.h"
#include "io/TIEImageIO.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace vellinor {

struct TRun {
    // Stays -1 when the process did not exit normally, for example when a signal ended it.
    int Status = -1;
    std::string Out;
    std::string Err;
};

// A file that cannot be opened reads as an empty string.
inline std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Wraps the argument in single quotes for the shell, with each quote inside written as '\''
// (close, escaped quote, reopen); it's becomes 'it'\''s'.
inline std::string Quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class TCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() /
                 ("vellinor-cli-" + std::to_string(getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    TRun Run(const std::vector<std::string>& args) {
        std::string command = Quoted(VELLINOR_CLI);
        for (const std::string& a : args)
            command += " " + Quoted(a);
        const std::filesystem::path out = folder / "stdout.txt", err = folder / "stderr.txt";
        command += " >" + Quoted(out.string()) + " 2>" + Quoted(err.string());
        const int raw = std::system(command.c_str());
        TRun run;
        // The shell's wait status holds the exit code only for a normal exit.
        run.Status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.Out = ReadText(out);
        run.Err = ReadText(err);
        return run;
    }

    // A plain picture of one colour in the test's folder; its path.
    std::string PlainPicture(const std::string& name, int width, int height, TRGB colour) {
        const std::string path = (folder / name).string();
        TIEImageIO io;
        io.IEBitmap()->Setup(width, height, ie24RGB);
        // FillAll takes a double, so the colour goes through TRGB2TColor first.
        io.IEBitmap()->FillAll(static_cast<double>(TRGB2TColor(colour)));
        io.SaveFile(path);
        EXPECT_FALSE(io.AbortFlag) << path;
        return path;
    }

    std::filesystem::path folder;
};

} // namespace vellinor
