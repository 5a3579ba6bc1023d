#pragma once
// A fresh folder for one test, named after the test and the process, and
// removed with everything in it when the test ends.

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace vellinor::testing {

class TScratchFolder {
public:
    explicit TScratchFolder(const std::string& prefix)
        : fPath(std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        std::filesystem::remove_all(fPath);
        std::filesystem::create_directories(fPath);
    }
    ~TScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(fPath, ignored);
    }
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::filesystem::path& Path() const { return fPath; }
    operator const std::filesystem::path&() const { return fPath; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return fPath / name;
    }

private:
    std::filesystem::path fPath;
};

} // namespace vellinor::testing
